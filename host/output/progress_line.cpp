#include "progress_line.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kMinBar = 10;
constexpr int kMaxBar = 30;
// A name is cut no shorter than this while other parts can still give way.
constexpr int kMinName = 16;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte offset where character `n` starts.
size_t OffsetOfColumn(const std::string& text, size_t n) {
    size_t i = 0;
    for (size_t seen = 0; i < text.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(text[i]))) continue;
        if (seen++ == n) return i;
    }
    return text.size();
}

std::string Unit(uint64_t bytes, double* divisor) {
    if (bytes >= (uint64_t{1} << 30)) return *divisor = 1024.0 * 1024 * 1024, "GiB";
    if (bytes >= (uint64_t{1} << 20)) return *divisor = 1024.0 * 1024, "MiB";
    if (bytes >= 1024) return *divisor = 1024.0, "KiB";
    return *divisor = 1, "bytes";
}

std::string Fixed1(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// "1.2/2.6 MiB", both in the total's unit.
std::string DoneOfTotal(uint64_t done, uint64_t total) {
    double divisor = 1;
    const std::string unit = Unit(total, &divisor);
    if (divisor == 1) return std::to_string(done) + "/" + std::to_string(total) + " bytes";
    return Fixed1(done / divisor) + "/" + Fixed1(total / divisor) + " " + unit;
}

double BytesPerSecond(const ProgressFigures& f) { return f.elapsedMs == 0 ? 0.0 : f.done * 1000.0 / f.elapsedMs; }

std::string Clock(uint64_t seconds) {
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%u:%02u:%02u", static_cast<unsigned>(seconds / 3600),
                      static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(seconds / 60),
                      static_cast<unsigned>(seconds % 60));
    return text;
}

std::string Percent(const ProgressFigures& f) {
    const unsigned percent = f.total == 0 ? 100u : static_cast<unsigned>(f.done * 100 / f.total);
    char text[8];
    std::snprintf(text, sizeof text, "%3u%%", percent > 100 ? 100u : percent);
    return text;
}

std::string Padded(const std::string& text, size_t columns) {
    const size_t have = TextColumns(text);
    return have >= columns ? text : text + std::string(columns - have, ' ');
}

}  // namespace

size_t TextColumns(const std::string& text) {
    size_t columns = 0;
    for (unsigned char c : text) columns += IsContinuation(c) ? 0 : 1;
    return columns;
}

std::string MiddleCut(const std::string& text, size_t columns) {
    const size_t have = TextColumns(text);
    if (have <= columns) return text;
    if (columns <= 2) return text.substr(0, OffsetOfColumn(text, columns));
    // The end carries the numbers and the extension: it gets the larger half.
    const size_t keep = columns - 2;
    const size_t head = keep * 2 / 5;
    const size_t tail = keep - head;
    return text.substr(0, OffsetOfColumn(text, head)) + ".." + text.substr(OffsetOfColumn(text, have - tail));
}

std::string FormatBytes(uint64_t bytes) {
    double divisor = 1;
    const std::string unit = Unit(bytes, &divisor);
    return divisor == 1 ? std::to_string(bytes) + " bytes" : Fixed1(bytes / divisor) + " " + unit;
}

std::string RenderRunFigures(const ProgressFigures& run) {
    const double rate = BytesPerSecond(run);
    std::string text = DoneOfTotal(run.done, run.total);
    if (rate <= 0) return text + "  --/s  --:-- left";
    const uint64_t remaining = run.total > run.done ? run.total - run.done : 0;
    return text + "  " + FormatBytes(static_cast<uint64_t>(rate)) + "/s  " +
           Clock(static_cast<uint64_t>(remaining / rate + 0.999)) + " left";
}

std::string RenderProgressLine(const std::string& prefix, const std::string& name, const ProgressFigures& f,
                               int columns) {
    const int width = columns - 1;
    const std::string percent = Percent(f);
    const std::string sizes = DoneOfTotal(f.done, f.total);
    const double rate = BytesPerSecond(f);
    std::string speed = "--/s", left = "--:-- left";
    if (rate > 0) {
        speed = FormatBytes(static_cast<uint64_t>(rate)) + "/s";
        const uint64_t remaining = f.total > f.done ? f.total - f.done : 0;
        left = Clock(static_cast<uint64_t>(remaining / rate + 0.999)) + " left";
    }
    const std::vector<std::string> tails = {percent + "  " + sizes + "  " + speed + "  " + left, percent + "  " + sizes,
                                            percent};
    const int prefixColumns = static_cast<int>(TextColumns(prefix));
    const int nameColumns = static_cast<int>(TextColumns(name));
    for (const std::string& tail : tails) {
        // prefix, name, " [", bar, "] ", tail
        const int room = width - prefixColumns - static_cast<int>(TextColumns(tail)) - 4;
        const int shownName = std::min(nameColumns, room - kMinBar);
        if (shownName < std::min(nameColumns, kMinName)) continue;
        const int bar = std::min(kMaxBar, room - shownName);
        const uint64_t filled = f.total == 0 ? bar : std::min<uint64_t>(bar, f.done * bar / f.total);
        return prefix + Padded(MiddleCut(name, shownName), shownName) + " [" + std::string(filled, '#') +
               std::string(bar - filled, '.') + "] " + tail;
    }
    // Too narrow for a bar: the name and the percentage, then whatever fits.
    const int room = width - prefixColumns - 1 - static_cast<int>(percent.size());
    if (room >= 4) return prefix + MiddleCut(name, room) + " " + percent;
    return MiddleCut(prefix + name + " " + percent, width > 0 ? width : 0);
}

std::string RenderFinalLine(const std::string& prefix, const std::string& name, const ProgressFigures& f,
                            const std::string& outcome, int columns) {
    const std::string amount = "  " + FormatBytes(f.done) + " in " + Fixed1(f.elapsedMs / 1000.0) + " s";
    const double rate = BytesPerSecond(f);
    const std::string speed = rate > 0 ? " (" + FormatBytes(static_cast<uint64_t>(rate)) + "/s)" : "";
    if (columns <= 0) return prefix + name + amount + speed + ", " + outcome;
    const int width = columns - 1;
    const int nameColumns = static_cast<int>(TextColumns(name));
    // As in the line in flight: the rate, then the amount give way before
    // the name is cut short.
    for (const std::string& tail : {amount + speed + ", " + outcome, amount + ", " + outcome, ", " + outcome}) {
        const int room = width - static_cast<int>(TextColumns(prefix) + TextColumns(tail));
        if (room >= std::min(kMinName, nameColumns)) return prefix + MiddleCut(name, room) + tail;
    }
    const std::string tail = ", " + outcome;
    const int room = width - static_cast<int>(TextColumns(prefix) + TextColumns(tail));
    if (room >= 4) return prefix + MiddleCut(name, room) + tail;
    return MiddleCut(prefix + name + tail, width > 0 ? width : 0);
}
