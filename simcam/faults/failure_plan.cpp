/*
 * Parses the text of a failure plan into entries, and keeps the armed calls that Take looks up.
 * One table of actions, built from simcam_fault_actions.h, serves both halves: the parser finds
 * names in it, and Arm asks IsActionOf whether an action fits the operation. Parsing only fills a
 * list and touches no FailurePlan, so an entry means nothing to Take until it goes through Arm.
 * Arm and Take share the call counters, which makes each arming relative to the calls counted up
 * to then.
 */
#include "failure_plan.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <climits>
#include <cwchar>
#include <cwctype>

#include "library_codes.h"

namespace simcam {

namespace {

struct Action {
    const wchar_t* name;
    int32_t action;
    int32_t ordinal;  // 0: any operation's
    bool fails;
};

// The included list expands SIMCAM_ACTION once per action, each giving one row here; the L"" in
// front joins with NAME to make a wide literal.
constexpr Action kActions[] = {
#define SIMCAM_ACTION(CONSTANT, NUMBER, NAME, ORDINAL, FAILS) {L"" NAME, CONSTANT, ORDINAL, FAILS != 0},
#include "simcam_fault_actions.h"
#undef SIMCAM_ACTION
};

const Action* FindAction(int32_t action) {
    for (const Action& known : kActions)
        if (known.action == action) return &known;
    return nullptr;
}

}  // namespace

bool IsActionOf(int32_t action, int32_t ordinal) {
    const Action* known = FindAction(action);
    return known != nullptr && (known->ordinal == 0 || known->ordinal == ordinal);
}

void FailurePlan::Arm(int32_t ordinal, int32_t nth, const ArmedCall& armed) {
    if (ordinal <= 0 || ordinal >= kOrdinalLimit || nth < 1) return;
    if (armed.action != SIM_ACTION_NONE && !IsActionOf(armed.action, ordinal)) return;
    // The key is the absolute call number: with 3 calls counted, nth 2 is stored under call 5, and
    // calls of other operations do not shift it.
    armed_[{ordinal, calls_[ordinal] + static_cast<uint64_t>(nth)}] = armed;
}

bool FailurePlan::Take(int32_t ordinal, ArmedCall* armed) {
    if (ordinal <= 0 || ordinal >= kOrdinalLimit) return false;
    // Counted before any lookup, so calls made while nothing is armed still move the point a later
    // Arm counts from. Clear leaves these counters alone.
    const uint64_t call = ++calls_[ordinal];
    if (armed_.empty()) return false;
    const auto found = armed_.find({ordinal, call});
    if (found == armed_.end()) return false;
    *armed = found->second;
    // The count only rises, so this call number does not come round again and the entry is spent.
    armed_.erase(found);
    return true;
}

namespace {

std::wstring Trimmed(const std::wstring& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::iswspace(text[begin])) ++begin;
    while (end > begin && std::iswspace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// The whole trimmed field must be one decimal number: "12x" stops at the x and fails. A failed
// parse leaves *value as it was.
bool ParseWhole(const std::wstring& field, int32_t* value) {
    const std::wstring text = Trimmed(field);
    if (text.empty()) return false;
    wchar_t* end = nullptr;
    // wcstoll reports overflow through errno but does not reset it on success, so an old error
    // would otherwise reject a good number. Values that fit 64 bits but not 32 are caught by the
    // bounds below.
    errno = 0;
    const long long parsed = std::wcstoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != L'\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

constexpr int32_t kOperationOrdinals[] = {
    kOrdinalFindCamera,           kOrdinalOpenCamera,
    kOrdinalCloseCamera,          kOrdinalReadPictureData,
    kOrdinalGetPictureName,       kOrdinalReleasePicture,
    kOrdinalRegisterNotification, kOrdinalUnregisterNotification,
    kOrdinalStartCapture,         kOrdinalDeletePicture,
    kOrdinalGetPictureInfo,       kOrdinalListPictures,
    kOrdinalGetTransferProgress,  kOrdinalGetCapturedPictures,
    kOrdinalStartLibrary,         kOrdinalStopLibrary,
};

bool IsOperationOrdinal(int32_t value) {
    return std::find(std::begin(kOperationOrdinals), std::end(kOperationOrdinals), value) !=
           std::end(kOperationOrdinals);
}

std::wstring OrdinalList() {
    std::wstring list;
    for (const int32_t ordinal : kOperationOrdinals) list += (list.empty() ? L"" : L" ") + std::to_wstring(ordinal);
    return list;
}

// The third field of an entry: a code, or an action's name with its
// argument (1 when none is given). False when it is neither.
bool ParseWhat(const std::wstring& field, ArmedCall* armed) {
    // A number is tried first, so the third field is looked up as a name only when it is not a
    // whole number.
    if (ParseWhole(field, &armed->code)) {
        armed->action = SIM_ACTION_NONE;
        return true;
    }
    const std::wstring text = Trimmed(field);
    const std::size_t equals = text.find(L'=');
    const std::wstring name = Trimmed(text.substr(0, equals));
    for (const Action& known : kActions) {
        if (name != known.name) continue;
        // Stands unless a fourth field gives another code, which ParseFailurePlan writes over it.
        armed->code = kGeneralFailure;
        armed->action = known.action;
        armed->arg = 1;
        // Only a missing '=' leaves the argument at 1; a '=' with nothing behind it fails, since
        // ParseWhole rejects an empty field.
        return equals == std::wstring::npos || ParseWhole(text.substr(equals + 1), &armed->arg);
    }
    return false;
}

std::wstring ActionList(int32_t ordinal) {
    std::wstring list;
    for (const Action& known : kActions)
        if (known.ordinal == ordinal || known.ordinal == 0)
            list += (list.empty() ? L"" : L" ") + std::wstring(known.name);
    return list.empty() ? L"none" : list;
}

}  // namespace

// Takes one entry per round, checking its form first and then whether its numbers and action go
// together, and stops at the first wrong one. On false, *failures still holds the entries before
// it, so the caller must drop them; on true, *error is not written.
bool ParseFailurePlan(const std::wstring& text, std::vector<PlannedFailure>* failures, std::wstring* error) {
    failures->clear();
    if (Trimmed(text).empty()) return true;
    std::size_t start = 0;
    for (int number = 1;; ++number) {
        const std::size_t comma = text.find(L',', start);
        const std::wstring entry =
            Trimmed(text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
        const std::wstring which = L"entry " + std::to_wstring(number) + L" (\"" + entry + L"\")";
        const std::size_t first = entry.find(L':');
        // A colon that was not found must be passed on as npos: npos + 1 wraps to 0, and the
        // search would start again from the front and find the first colon twice.
        const std::size_t second = first == std::wstring::npos ? first : entry.find(L':', first + 1);
        const std::size_t third = second == std::wstring::npos ? second : entry.find(L':', second + 1);
        PlannedFailure failure{};
        // Two or three colons are needed. In 6:1:fail-after-bytes=4096:-1014 they stand at 1, 3
        // and 25, giving ordinal 6, nth 1, the action with argument 4096, and the code -1014. A
        // fourth field after a plain code, as in 6:1:-1014:5, is refused here.
        if (second == std::wstring::npos ||
            (third != std::wstring::npos && entry.find(L':', third + 1) != std::wstring::npos) ||
            !ParseWhole(entry.substr(0, first), &failure.ordinal) ||
            !ParseWhole(entry.substr(first + 1, second - first - 1), &failure.nth) ||
            !ParseWhat(entry.substr(second + 1, third == std::wstring::npos ? third : third - second - 1),
                       &failure.armed) ||
            (third != std::wstring::npos && failure.armed.action == SIM_ACTION_NONE)) {
            *error = which +
                     L" is not ORDINAL:NTH:CODE, three whole numbers such as 6:1:-1014, nor "
                     L"ORDINAL:NTH:ACTION[=ARG][:CODE] such as 6:1:fail-after-bytes=4096:-1014";
            return false;
        }
        // Read only now because whether a fourth field is allowed depends on the action that
        // ParseWhat found; it replaces the general failure code set there.
        if (third != std::wstring::npos) {
            const Action* action = FindAction(failure.armed.action);
            if (action == nullptr || !action->fails) {
                *error = which + L": only an action that fails the call takes a CODE";
                return false;
            }
            if (!ParseWhole(entry.substr(third + 1), &failure.armed.code)) {
                *error = which + L": the CODE after the action is not a whole number";
                return false;
            }
        }
        if (!IsOperationOrdinal(failure.ordinal)) {
            *error = which + L": " + std::to_wstring(failure.ordinal) + L" is no operation's ordinal; they are " +
                     OrdinalList();
            return false;
        }
        if (failure.nth < 1) {
            *error = which + L": NTH counts calls from 1 (1 is the next call)";
            return false;
        }
        // Arm would drop such an entry without a word, so the mismatch is reported here, together
        // with the actions that would fit.
        if (failure.armed.action != SIM_ACTION_NONE && !IsActionOf(failure.armed.action, failure.ordinal)) {
            *error = which + L": that action is not one of operation " + std::to_wstring(failure.ordinal) +
                     L"'s; its actions are " + ActionList(failure.ordinal);
            return false;
        }
        failures->push_back(failure);
        // A comma promises another entry: "6:1:-1014," goes round again with start at the end of
        // the text, and the empty second entry is refused.
        if (comma == std::wstring::npos) return true;
        start = comma + 1;
    }
}

}  // namespace simcam
