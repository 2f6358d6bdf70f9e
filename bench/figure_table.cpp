#include "figure_table.h"

#include <algorithm>
#include <cstdarg>

namespace bench {

namespace {

const char* VerdictText(Verdict verdict) {
    switch (verdict) {
        case Verdict::Met:
            return "met";
        case Verdict::NotMet:
            return "NOT MET";
        case Verdict::NotJudged:
            return "not judged (quick run)";
        case Verdict::Reported:
            break;
    }
    return "";
}

}  // namespace

std::string Format(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return length < 0 ? std::string() : std::string(text);
}

void FigureTable::Area(const std::string& title) { area_ = title; }

void FigureTable::Add(const std::string& measure, const std::string& value, const std::string& goal, Verdict verdict) {
    rows_.push_back({area_, measure, value, goal, verdict});
}

void FigureTable::AddGoal(const std::string& measure, const std::string& value, const std::string& goal, bool met,
                          bool judged) {
    Add(measure, value, goal, !judged ? Verdict::NotJudged : met ? Verdict::Met : Verdict::NotMet);
}

void FigureTable::Append(const FigureTable& other) {
    rows_.insert(rows_.end(), other.rows_.begin(), other.rows_.end());
}

void FigureTable::PrintText(std::FILE* out) const {
    std::size_t measureWidth = 0;
    std::size_t valueWidth = 0;
    std::size_t goalWidth = 0;
    for (const Row& row : rows_) {
        measureWidth = std::max(measureWidth, row.measure.size());
        valueWidth = std::max(valueWidth, row.value.size());
        goalWidth = std::max(goalWidth, row.goal.size());
    }
    const int mw = static_cast<int>(measureWidth);
    const int vw = static_cast<int>(valueWidth);
    const int gw = static_cast<int>(goalWidth);
    std::string area;
    for (const Row& row : rows_) {
        if (row.area != area) {
            area = row.area;
            std::fprintf(out, "\n%s\n", area.c_str());
        }
        char line[1024];
        std::snprintf(line, sizeof line, "  %-*s  %-*s  %-*s  %s", mw, row.measure.c_str(), vw, row.value.c_str(), gw,
                      row.goal.c_str(), VerdictText(row.verdict));
        std::string text(line);
        text.erase(text.find_last_not_of(' ') + 1);
        std::fprintf(out, "%s\n", text.c_str());
    }
}

void FigureTable::PrintMarkdown(std::FILE* out) const {
    std::string area;
    for (const Row& row : rows_) {
        if (row.area != area) {
            area = row.area;
            std::fprintf(out, "\n**%s**\n\n| Figure | Measured | Goal | Verdict |\n|---|---|---|---|\n", area.c_str());
        }
        std::fprintf(out, "| %s | %s | %s | %s |\n", row.measure.c_str(), row.value.c_str(), row.goal.c_str(),
                     VerdictText(row.verdict));
    }
}

bool FigureTable::AnyGoalNotMet() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const Row& row) { return row.verdict == Verdict::NotMet; });
}

}  // namespace bench
