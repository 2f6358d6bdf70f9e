// The benchmark's output: every figure with its goal beside it, grouped by
// area, printed as an aligned text table or as Markdown.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

enum class Verdict {
    Met,
    NotMet,
    Reported,   // a figure without a goal of its own
    NotJudged,  // a goal figure from a run too short to judge it (--quick)
};

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

class FigureTable {
public:
    void Area(const std::string& title);
    void Add(const std::string& measure, const std::string& value, const std::string& goal = std::string(),
             Verdict verdict = Verdict::Reported);
    // A goal figure: met or not as `met` says, or not judged at all.
    void AddGoal(const std::string& measure, const std::string& value, const std::string& goal, bool met, bool judged);

    // Takes over another table's rows, areas and all, after this one's.
    void Append(const FigureTable& other);

    void PrintText(std::FILE* out) const;
    void PrintMarkdown(std::FILE* out) const;

    bool AnyGoalNotMet() const;

private:
    struct Row {
        std::string area;
        std::string measure;
        std::string value;
        std::string goal;
        Verdict verdict;
    };
    std::vector<Row> rows_;
    std::string area_;
};

}  // namespace bench
