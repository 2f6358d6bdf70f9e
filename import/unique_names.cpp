#include "unique_names.h"

#include <windows.h>

#include <utility>

#include "text_encoding.h"

// Windows compares file names without regard to case, in every script.
std::wstring NameKey(const std::string& utf8) {
    std::wstring key = common::WideFromUtf8(utf8);
    if (!key.empty()) CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
    for (wchar_t& c : key)
        if (c == L'/') c = L'\\';
    return key;
}

std::string NumberedName(const std::string& name, int n) {
    // The extension is the last part's: "2024.07/IMG" has none.
    const std::string::size_type slash = name.find_last_of("/\\");
    const std::string::size_type start = slash == std::string::npos ? 0 : slash + 1;
    const std::string::size_type dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > start;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    return stem + "-" + std::to_string(n) + (hasExtension ? name.substr(dot) : std::string());
}

std::string UniqueNames::Claim(const std::string& name) {
    if (TryClaim(name)) return name;
    for (int n = 2;; ++n) {
        const std::string candidate = NumberedName(name, n);
        if (TryClaim(candidate)) return candidate;
    }
}

namespace {
// The folder's key and the last part's: "2024\07\" and "IMG.JPG" of "2024/07/img.jpg".
std::pair<std::wstring, std::wstring> SplitKey(const std::string& name) {
    const std::string::size_type slash = name.find_last_of("/\\");
    const std::string::size_type start = slash == std::string::npos ? 0 : slash + 1;
    return {NameKey(name.substr(0, start)), NameKey(name.substr(start))};
}
}  // namespace

bool UniqueNames::TryClaim(const std::string& name) {
    const auto key = SplitKey(name);
    return folders_[key.first].insert(key.second).second;
}

bool UniqueNames::Taken(const std::string& name) const {
    const auto key = SplitKey(name);
    const auto folder = folders_.find(key.first);
    return folder != folders_.end() && folder->second.count(key.second) != 0;
}

void UniqueNames::Forget(const std::string& prefix) { folders_.erase(NameKey(prefix)); }
