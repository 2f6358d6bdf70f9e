// The failure plan's text as DIGITACAM_SIM_FAIL gives it, parsed in this
// process: codes as before, and the actions by name with their argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure_plan.h"

namespace simcam {

// An arg counts only when an action is armed: for SIM_ACTION_NONE two failures are equal whatever
// arg holds, while code is compared in both cases. It stands in namespace simcam, beside
// PlannedFailure, so that argument-dependent lookup finds it when EXPECT_EQ compares whole
// vectors.
bool operator==(const PlannedFailure& a, const PlannedFailure& b) {
    return a.ordinal == b.ordinal && a.nth == b.nth && a.armed.code == b.armed.code &&
           a.armed.action == b.armed.action && (a.armed.action == SIM_ACTION_NONE || a.armed.arg == b.armed.arg);
}
// GoogleTest finds this through the type's namespace and prints a mismatch as, for example, "6:1:
// code -1010 action ... arg 4096" instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const PlannedFailure& f) {
    return os << f.ordinal << ":" << f.nth << ": code " << f.armed.code << " action " << f.armed.action << " arg "
              << f.armed.arg;
}

}  // namespace simcam

namespace {

using simcam::ParseFailurePlan;
using simcam::PlannedFailure;

struct PlanCase {
    const char* what;
    const wchar_t* text;
    // In the order the text names them, since comparing vectors is sensitive to order; empty for a
    // blank text.
    std::vector<PlannedFailure> planned;
};
std::ostream& operator<<(std::ostream& os, const PlanCase& row) { return os << row.what; }

// The 0 for arg is only a filler, as operator== skips arg when there is no action.
PlannedFailure Code(int32_t ordinal, int32_t nth, int32_t code) { return {ordinal, nth, {code, SIM_ACTION_NONE, 0}}; }
// The default code is what an entry with an action but no CODE must parse to. It is compared for
// actions that do not fail the call too, so a block-larger row also expects -1010.
PlannedFailure Lie(int32_t ordinal, int32_t nth, int32_t action, int32_t arg, int32_t code = -1010) {
    return {ordinal, nth, {code, action, arg}};
}

class GoodPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(GoodPlanTest, ArmsWhatItSays) {
    std::vector<PlannedFailure> planned;
    std::wstring error;
    // Stops here on a refusal, because comparing the plan would then say nothing more. The error
    // is narrowed character by character, which keeps only ASCII readable.
    ASSERT_TRUE(ParseFailurePlan(GetParam().text, &planned, &error)) << std::string(error.begin(), error.end());
    EXPECT_EQ(planned, GetParam().planned);
}

// Blanks around entries, names and values are dropped: "30:2: array-again = -1 " gives ordinal 30,
// nth 2, arg -1. A missing argument becomes 1, but a written 0 stays 0, as in fail-after-steps=0.
INSTANTIATE_TEST_SUITE_P(
    Plans, GoodPlanTest,
    ::testing::Values(
        PlanCase{"empty", L"  ", {}},
        PlanCase{"codes as they always were", L" 1:1:-1014 , 6:2:0", {Code(1, 1, -1014), Code(6, 2, 0)}},
        PlanCase{"an action with its argument",
                 L"30:1:count-beyond-array=65536",
                 {Lie(30, 1, SIM_ACTION_COUNT_BEYOND_ARRAY, 65536)}},
        PlanCase{"an action without one takes 1", L"6:3:block-smaller", {Lie(6, 3, SIM_ACTION_BLOCK_SMALLER, 1)}},
        PlanCase{"blanks and a negative argument",
                 L"30:2: array-again = -1 ,6:1:size-beyond-block=16, 6:2:block-larger=104",
                 {Lie(30, 2, SIM_ACTION_ARRAY_AGAIN, -1), Lie(6, 1, SIM_ACTION_SIZE_BEYOND_BLOCK, 16),
                  Lie(6, 2, SIM_ACTION_BLOCK_LARGER, 104)}},
        PlanCase{"codes and actions mixed",
                 L"18:1:-1014,6:1:block-larger",
                 {Code(18, 1, -1014), Lie(6, 1, SIM_ACTION_BLOCK_LARGER, 1)}},
        PlanCase{
            "a fault with its code",
            L"6:1:fail-after-bytes=4096:-1014, 6:2: fail-after-steps = 2 : -1015",
            {Lie(6, 1, SIM_ACTION_FAIL_AFTER_BYTES, 4096, -1014), Lie(6, 2, SIM_ACTION_FAIL_AFTER_STEPS, 2, -1015)}},
        PlanCase{"a fault without a code fails with the general failure",
                 L"6:1:fail-after-steps=0",
                 {Lie(6, 1, SIM_ACTION_FAIL_AFTER_STEPS, 0, -1010)}},
        PlanCase{"a hang on any operation",
                 L"18:1:hang=250,1:2:hang",
                 {Lie(18, 1, SIM_ACTION_HANG, 250), Lie(1, 2, SIM_ACTION_HANG, 1)}},
        PlanCase{
            "reports after the read", L"6:1:notify-after-return", {Lie(6, 1, SIM_ACTION_NOTIFY_AFTER_RETURN, 1)}}));

struct BadPlanCase {
    const char* what;
    const wchar_t* text;
    // Matched as a substring, so a row can name just the telling words; an empty string would
    // match every error.
    const wchar_t* says;  // part of the error
};
std::ostream& operator<<(std::ostream& os, const BadPlanCase& row) { return os << row.what; }

class BadPlanTest : public ::testing::TestWithParam<BadPlanCase> {};

TEST_P(BadPlanTest, IsRefusedSayingWhy) {
    std::vector<PlannedFailure> planned;
    std::wstring error;
    // Not an ASSERT, so the error text is still checked when a bad plan is wrongly accepted.
    EXPECT_FALSE(ParseFailurePlan(GetParam().text, &planned, &error));
    EXPECT_NE(error.find(GetParam().says), std::wstring::npos) << std::string(error.begin(), error.end());
}

// One bad entry refuses the whole plan, and entries are counted from 1: in
// "1:1:-1014,6:1:array-again" the first is valid and the error names entry 2. Action names must
// match whole, so size-beyond does not pass for size-beyond-block. 99999999999 is refused because
// a 32-bit argument ends at 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Plans, BadPlanTest,
    ::testing::Values(
        BadPlanCase{"an unknown action", L"6:1:size-beyond", L"entry 1 (\"6:1:size-beyond\") is not ORDINAL:NTH:CODE"},
        BadPlanCase{"an argument that is no number", L"6:1:block-larger=x", L"is not ORDINAL:NTH:CODE"},
        BadPlanCase{"an empty argument", L"6:1:block-larger=", L"is not ORDINAL:NTH:CODE"},
        BadPlanCase{"an argument beyond 32 bits", L"30:1:array-again=99999999999", L"is not ORDINAL:NTH:CODE"},
        BadPlanCase{"an action of another operation", L"1:1:-1014,6:1:array-again",
                    L"entry 2 (\"6:1:array-again\"): that action is not one of operation 6's; its actions are "
                    L"size-beyond-block block-larger block-smaller"},
        BadPlanCase{"an action on an operation that has only the shared ones", L"18:1:block-larger",
                    L"its actions are hang"},
        BadPlanCase{"a code after an action that does not fail", L"6:1:block-larger=4:-1014",
                    L"only an action that fails the call takes a CODE"},
        BadPlanCase{"a code after a code", L"6:1:-1014:-1014", L"is not ORDINAL:NTH:CODE"},
        BadPlanCase{"a code that is no number", L"6:1:fail-after-bytes=4:x", L"the CODE after the action is not"},
        BadPlanCase{"five fields", L"6:1:fail-after-bytes=4:-1014:1", L"is not ORDINAL:NTH:CODE"},
        BadPlanCase{"an action with NTH 0", L"6:0:block-larger", L"NTH counts calls from 1"}));

}  // namespace
