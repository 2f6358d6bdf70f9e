#include "text_encoding.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <vector>

#include "unique_owner.h"

namespace {
std::wstring WideFrom(UINT codePage, const char* text, int length) {
    if (text == nullptr || length == 0) return std::wstring();
    const int needed = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
    if (needed <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(codePage, 0, text, length, &wide[0], needed);
    if (length < 0 && !wide.empty()) wide.pop_back();  // the terminator
    return wide;
}
}  // namespace

std::string Utf8FromWide(const wchar_t* text, int length) {
    if (text == nullptr || length == 0) return std::string();
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return std::string();
    std::string utf8(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &utf8[0], needed, nullptr, nullptr);
    if (length < 0 && !utf8.empty()) utf8.pop_back();
    return utf8;
}

std::wstring WideFromUtf8(const std::string& text) {
    return WideFrom(CP_UTF8, text.data(), static_cast<int>(text.size()));
}

std::string Utf8FromAnsi(const char* name) {
    if (name == nullptr) return std::string();
    const std::wstring wide = WideFrom(CP_ACP, name, -1);
    return Utf8FromWide(wide.data(), static_cast<int>(wide.size()));
}

namespace {
struct LocalMemoryPolicy {
    using Value = LPWSTR*;
    static Value Invalid() noexcept { return nullptr; }
    void Close(Value block) const noexcept { LocalFree(block); }
};
}  // namespace

std::vector<std::string> CommandLineArguments() {
    std::vector<std::string> arguments;
    int count = 0;
    const common::UniqueOwner<LocalMemoryPolicy> wide(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!wide) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide.Get()[i]));
    return arguments;
}

std::string AnsiFromUtf8(const std::string& text) {
    const std::wstring wide = WideFromUtf8(text);
    if (wide.empty()) return std::string();
    const int length = static_cast<int>(wide.size());
    const int needed = WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return std::string();
    std::string ansi(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), length, &ansi[0], needed, nullptr, nullptr);
    return ansi;
}
