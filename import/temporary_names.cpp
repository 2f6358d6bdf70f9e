#include "temporary_names.h"

#include <cstdio>

#include "destination_file.h"
#include "file_names.h"
#include "system_paths.h"
#include "text_encoding.h"
#include "unique_names.h"

namespace {
constexpr char kPrefix[] = "~tessaly-";
constexpr char kSuffix[] = ".part";
constexpr size_t kDigits = 8;
// Folders another run holds under the drawn name before one is free.
constexpr int kFolderTries = 64;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool SameIgnoringAsciiCase(const std::string& a, size_t at, const char* b) {
    for (size_t i = 0; b[i] != '\0'; ++i) {
        const char x = a[at + i], y = b[i];
        if (x != y && !(x >= 'A' && x <= 'Z' && x - 'A' + 'a' == y)) return false;
    }
    return true;
}

// Whether `name` is "~tessaly-XXXXXXXX" followed by exactly `suffix`.
bool HasForm(const std::string& name, const char* suffix) {
    const size_t prefix = sizeof kPrefix - 1, tail = std::char_traits<char>::length(suffix);
    if (name.size() != prefix + kDigits + tail) return false;
    if (!SameIgnoringAsciiCase(name, 0, kPrefix) || !SameIgnoringAsciiCase(name, prefix + kDigits, suffix))
        return false;
    for (size_t i = prefix; i < prefix + kDigits; ++i)
        if (!IsHexDigit(name[i])) return false;
    return true;
}

// A part that a run is writing cannot be opened alone and stays.
bool RemoveUnheld(const std::string& path) {
    const common::UniqueFileHandle leftover(
        CreateFileW(SystemPath(path).c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return static_cast<bool>(leftover);
}

// The part files in `folder` that nobody holds, and with `removeFolder` the
// folder itself, which a live run holds open and which holds anything else
// stays.
int RemoveParts(const std::string& folder, bool removeFolder) {
    WIN32_FIND_DATAW found = {};
    int removed = 0;
    const std::wstring pattern = SystemPath(JoinPath(folder, "~tessaly-*"));
    {
        const common::UniqueFindHandle search(FindFirstFileW(pattern.c_str(), &found));
        if (search) {
            do {
                const std::string name = common::Utf8FromWide(found.cFileName);
                const std::string path = JoinPath(folder, name);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    if (!removeFolder && HasForm(name, "")) removed += RemoveParts(path, true);
                } else if (HasForm(name, kSuffix) && RemoveUnheld(path)) {
                    ++removed;
                }
            } while (FindNextFileW(search.Get(), &found));
        }
    }
    if (removeFolder && RemoveDirectoryW(SystemPath(folder).c_str())) ++removed;
    return removed;
}
}  // namespace

bool IsTemporaryName(const std::string& name) { return HasForm(name, kSuffix) || HasForm(name, ""); }

// Drawn from the process and the moment, so that two runs at once start far
// apart; a name another run took meanwhile is found by CREATE_NEW (or
// CreateDirectory) and the next one drawn.
TemporaryNames::TemporaryNames(UniqueNames* names, const std::string& folder)
    : names_(names),
      where_(folder.empty() ? std::string() : JoinPath(folder, "")),
      placed_(!folder.empty()),
      next_(static_cast<LONG>(GetCurrentProcessId() * 0x9E3779B1u ^ GetTickCount())) {}

std::string TemporaryNames::Draw(const char* suffix) {
    char text[32];
    const unsigned drawn = static_cast<unsigned>(InterlockedIncrement(&next_));
    std::snprintf(text, sizeof text, "%s%08x%s", kPrefix, drawn, suffix);
    return text;
}

bool TemporaryNames::MakeFolder(const std::string& prefix) {
    for (int tries = 0; tries < kFolderTries; ++tries) {
        const std::string name = Draw("");
        if (names_ != nullptr && !names_->TryClaim(prefix + name)) continue;
        const std::wstring wide = SystemPath(prefix + name);
        if (!CreateDirectoryW(wide.c_str(), nullptr)) {
            if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
            return false;
        }
        // Held, and shared with no one who would delete it: another run's
        // clean-up leaves it be even while it is empty.
        held_.Reset(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (held_) {
            folder_ = prefix + name + "\\";
            return true;
        }
        RemoveDirectoryW(wide.c_str());
    }
    return false;
}

std::string TemporaryNames::Next(const std::string& folderPrefix) {
    if (!placed_) {
        where_ = folderPrefix;
        placed_ = true;
    }
    if (folder_.empty() && !unusable_) unusable_ = !MakeFolder(where_);
    if (!folder_.empty()) return folder_ + Draw(kSuffix);
    for (;;) {
        const std::string name = Draw(kSuffix);
        if (names_ == nullptr || names_->TryClaim(folderPrefix + name)) return folderPrefix + name;
    }
}

std::string TemporaryNames::Beside(const std::string& folderPrefix) { return folderPrefix + Draw(kSuffix); }

void TemporaryNames::RemoveFolder() {
    if (folder_.empty()) return;
    held_.Reset();
    RemoveDirectoryW(SystemPath(folder_.substr(0, folder_.size() - 1)).c_str());
    folder_.clear();
}

int RemoveLeftoverTemporaries(const std::string& folder) { return RemoveParts(folder, false); }
