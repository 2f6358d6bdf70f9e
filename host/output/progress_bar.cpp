#include "progress_bar.h"

#include "console_output.h"
#include "interruption.h"
#include "output_level.h"
#include "progress_line.h"

namespace {

// The console window's width for stderr; 0 when stderr is not a console,
// where the bar is written once, when it ends.
int StderrColumns() {
    if (!StderrIsConsole()) return 0;
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 80;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 1 ? columns : 80;
}

// Rounded up, so that the line shows the very percentage reported.
uint64_t BytesAt(uint64_t total, uint32_t percent) { return (total * (percent > 100 ? 100 : percent) + 99) / 100; }

// Blanks after the text up to the line's last usable column, so a shorter
// line leaves nothing of the one before.
std::string PadToWidth(const std::string& text, int columns) {
    const size_t have = TextColumns(text), want = static_cast<size_t>(columns - 1);
    return have >= want ? text : text + std::string(want - have, ' ');
}

}  // namespace

ProgressBar::ProgressBar(std::string prefix, std::string name, uint64_t totalBytes)
    : prefix_(std::move(prefix)), name_(std::move(name)), total_(totalBytes), started_(GetTickCount()) {}

int32_t __stdcall ProgressBar::Report(uint32_t progressUser, uint32_t percent, uint32_t fullScale) {
    auto* bar = reinterpret_cast<ProgressBar*>(static_cast<uintptr_t>(progressUser));
    if (fullScale != 0 && fullScale != 100) percent = static_cast<uint32_t>(uint64_t{percent} * 100 / fullScale);
    bar->reports_.fetch_add(1);
    bar->last_.store(percent);
    bar->Draw(percent);
    return Interrupted() ? 1 : 0;
}

void ProgressBar::Show(uint64_t bytesDone, const std::string& runPrefix) {
    runPrefix_ = runPrefix;
    const uint32_t percent =
        total_ == 0 ? 100 : static_cast<uint32_t>((bytesDone >= total_ ? total_ : bytesDone) * 100 / total_);
    reports_.fetch_add(1);
    last_.store(percent);
    Draw(percent);
}

void ProgressBar::Draw(uint32_t percent) {
    if (IsQuiet()) return;
    const int columns = StderrColumns();
    // Redrawn only when there is something new to show: the plug-in may
    // report one percentage many times over.
    if (columns == 0 || (percent == drawnPercent_ && columns == drawnWidth_ && runPrefix_.empty())) return;
    ProgressFigures figures;
    figures.total = total_;
    figures.done = BytesAt(total_, percent);
    figures.elapsedMs = GetTickCount() - started_;
    Err("\r%s",
        PadToWidth(RenderProgressLine(runPrefix_.empty() ? prefix_ : runPrefix_, name_, figures, columns), columns)
            .c_str());
    drawnPercent_ = percent;
    drawnWidth_ = columns;
}

void ProgressBar::Finish(const char* outcome) {
    if (IsQuiet()) return;
    const int columns = StderrColumns();
    ProgressFigures figures;
    figures.total = total_;
    figures.done = std::string(outcome) == "done" ? total_ : BytesAt(total_, last_.load());
    figures.elapsedMs = GetTickCount() - started_;
    std::string line = RenderFinalLine(prefix_, name_, figures, outcome, columns);
    if (IsVerbose()) line += " (" + std::to_string(reports_.load()) + " progress reports)";
    Err("%s%s\n", columns > 0 ? "\r" : "", columns > 0 ? PadToWidth(line, columns).c_str() : line.c_str());
}

void ProgressBar::Clear() {
    if (IsQuiet() || drawnWidth_ == 0) return;
    const int columns = StderrColumns();
    if (columns == 0) return;
    Err("\r%s\r", std::string(static_cast<size_t>(columns - 1), ' ').c_str());
    drawnPercent_ = UINT32_MAX;
}
