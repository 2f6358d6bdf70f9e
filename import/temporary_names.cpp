#include "temporary_names.h"

#include <windows.h>

#include <cstdio>

#include "file_names.h"
#include "system_paths.h"
#include "text_encoding.h"
#include "unique_names.h"
#include "unique_owner.h"

namespace {
constexpr char kPrefix[] = "~tessaly-";
constexpr char kSuffix[] = ".part";
constexpr size_t kDigits = 8;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool SameIgnoringAsciiCase(const std::string& a, size_t at, const char* b) {
    for (size_t i = 0; b[i] != '\0'; ++i) {
        const char x = a[at + i], y = b[i];
        if (x != y && !(x >= 'A' && x <= 'Z' && x - 'A' + 'a' == y)) return false;
    }
    return true;
}
}  // namespace

bool IsTemporaryName(const std::string& name) {
    const size_t prefix = sizeof kPrefix - 1, suffix = sizeof kSuffix - 1;
    if (name.size() != prefix + kDigits + suffix) return false;
    if (!SameIgnoringAsciiCase(name, 0, kPrefix) || !SameIgnoringAsciiCase(name, prefix + kDigits, kSuffix))
        return false;
    for (size_t i = prefix; i < prefix + kDigits; ++i)
        if (!IsHexDigit(name[i])) return false;
    return true;
}

// Drawn from the process and the moment, so that two runs at once start far
// apart; a name another run took meanwhile is found by CREATE_NEW and the
// next one drawn.
TemporaryNames::TemporaryNames(UniqueNames* names)
    : names_(names), next_(GetCurrentProcessId() * 0x9E3779B1u ^ GetTickCount()) {}

std::string TemporaryNames::Next(const std::string& folderPrefix) {
    for (;;) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%08x%s", kPrefix, next_++, kSuffix);
        if (names_ == nullptr || names_->TryClaim(folderPrefix + text)) return text;
    }
}

int RemoveLeftoverTemporaries(const std::string& folder) {
    WIN32_FIND_DATAW found = {};
    const std::wstring pattern = SystemPath(JoinPath(folder, "~tessaly-*.part"));
    const common::UniqueFindHandle search(FindFirstFileW(pattern.c_str(), &found));
    if (!search) return 0;
    int removed = 0;
    do {
        const std::string name = common::Utf8FromWide(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsTemporaryName(name)) continue;
        // One that a run is writing cannot be opened alone and stays.
        const std::wstring path = SystemPath(JoinPath(folder, name));
        const common::UniqueFileHandle leftover(
            CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (leftover) ++removed;
    } while (FindNextFileW(search.Get(), &found));
    return removed;
}
