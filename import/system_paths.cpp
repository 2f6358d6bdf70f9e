/*
 * Widens a UTF-8 path and, when it is over the plain limit, has the system make it full before
 * LongPathForm adds the drive or share prefix; on failure the widened path comes back unchanged.
 */
#include "system_paths.h"

#include <windows.h>

#include "text_encoding.h"

namespace {
// The longest path the system takes in any form.
constexpr size_t kLongestPath = 32767;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::string TooLong(const std::wstring& path, const std::string& cause) {
    return "the path has " + std::to_string(path.size()) + " characters, too many for Windows (a plain path takes " +
           std::to_string(kPlainPathLimit) + "), " + cause;
}
}  // namespace

bool LongPathForm(const std::wstring& path, std::wstring* form, std::string* why) {
    if (path.size() <= kPlainPathLimit || path.compare(0, 4, L"\\\\?\\") == 0) {
        *form = path;
        return true;
    }
    // Built apart from `form`, which may be `path` itself (SystemPath's fallback passes one string
    // as both), so `path` stays whole until the end.
    std::wstring extended;
    if (path.size() >= 3 && path[1] == L':' && IsSeparator(path[2])) {
        extended = L"\\\\?\\" + path;
    } else if (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] != L'.' && path[2] != L'?') {
        // The prefix replaces both leading separators: "\\srv\pics" becomes "\\?\UNC\srv\pics",
        // six characters longer.
        extended = L"\\\\?\\UNC\\" + path.substr(2);
    } else {
        *why = TooLong(path, "and only a full path (on a drive or a share) has a longer form");
        return false;
    }
    if (extended.size() > kLongestPath) {
        *why = TooLong(path, "and even its longer form takes at most " + std::to_string(kLongestPath));
        return false;
    }
    // The long form is taken as it is: '/' would be part of a name.
    for (wchar_t& c : extended)
        if (c == L'/') c = L'\\';
    *form = std::move(extended);
    return true;
}

std::wstring SystemPath(const std::string& path, std::string* why) {
    std::wstring wide = common::WideFromUtf8(path);
    std::string fault;
    if (wide.size() > kPlainPathLimit && wide.compare(0, 4, L"\\\\?\\") != 0) {
        // Made full first: the long form takes no relative part, no '.' and no '..'.
        std::wstring full(kLongestPath + 1, L'\0');
        const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
        // 0 is a failure, and a buffer too small returns the size needed, closing null included,
        // which is never below the buffer's.
        if (length > 0 && length < full.size()) {
            // Without this the padding would count as path; 300 characters that tidy to 200 then
            // come back full but without a prefix.
            full.resize(length);
            std::wstring form;
            if (LongPathForm(full, &form, &fault)) wide = std::move(form);
        } else {
            LongPathForm(wide, &wide, &fault);
        }
    }
    if (why != nullptr) *why = fault;
    return wide;
}
