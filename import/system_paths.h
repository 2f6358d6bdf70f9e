// Paths as the system's wide file functions take them. A plain path must
// stay below MAX_PATH characters (a folder to be made, below MAX_PATH - 12,
// room for a file in it); a longer one is taken only in its "\\?\" form,
// which must be full (a drive's root or a share) and is taken as it is,
// without the system's tidying of '/', '.' and '..'. Wine takes long plain
// paths too, so the rule is the importer's to keep.
#pragma once

#include <string>

// Characters a plain path may have: every file function, and CreateDirectory,
// takes it.
constexpr size_t kPlainPathLimit = 260 - 12 - 1;

// `path`'s form for the system: itself when it has at most kPlainPathLimit
// characters or is a "\\?\" path already; else "\\?\C:\..." for a full local
// path, "\\?\UNC\server\share\..." for a share. False, with *why (the cause),
// when it has no such form (a relative path, "C:x", a
// device's "\\.\") or is longer than any path Windows takes.
bool LongPathForm(const std::wstring& path, std::wstring* form, std::string* why);

// `path` (UTF-8) as the system takes it: a long one made full
// (GetFullPathNameW, which also tidies it) and given its "\\?\" form. A path
// that has none comes back as it is, for the system to refuse; *why (when
// given) says why, and is "" otherwise.
std::wstring SystemPath(const std::string& path, std::string* why = nullptr);
