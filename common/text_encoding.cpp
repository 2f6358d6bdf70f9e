#include "text_encoding.h"

#include <windows.h>

namespace common {

namespace {

std::wstring WideFrom(UINT codePage, const char* text, int length) {
    if (text == nullptr || length == 0) return std::wstring();
    const int needed = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
    if (needed <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(codePage, 0, text, length, &wide[0], needed);
    if (length < 0) wide.pop_back();  // the terminator
    return wide;
}

std::string NarrowFrom(UINT codePage, const wchar_t* text, int length) {
    if (text == nullptr || length == 0) return std::string();
    const int needed = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return std::string();
    std::string narrow(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(codePage, 0, text, length, &narrow[0], needed, nullptr, nullptr);
    if (length < 0) narrow.pop_back();
    return narrow;
}

int LengthOf(const std::wstring& text) { return static_cast<int>(text.size()); }
int LengthOf(const std::string& text) { return static_cast<int>(text.size()); }

}  // namespace

std::string Utf8FromWide(const wchar_t* text, int length) { return NarrowFrom(CP_UTF8, text, length); }
std::string Utf8FromWide(const std::wstring& text) { return NarrowFrom(CP_UTF8, text.data(), LengthOf(text)); }
std::wstring WideFromUtf8(const std::string& text) { return WideFrom(CP_UTF8, text.data(), LengthOf(text)); }
std::wstring WideFromAnsi(const std::string& text) { return WideFrom(CP_ACP, text.data(), LengthOf(text)); }
std::string AnsiFromWide(const std::wstring& text) { return NarrowFrom(CP_ACP, text.data(), LengthOf(text)); }
std::string Utf8FromAnsi(const char* text) {
    return text == nullptr ? std::string() : Utf8FromWide(WideFromAnsi(text));
}
std::string AnsiFromUtf8(const std::string& text) { return AnsiFromWide(WideFromUtf8(text)); }

}  // namespace common
