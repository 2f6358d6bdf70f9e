#include "system_error_text.h"

#include <cwchar>

namespace simcam {

std::wstring SystemErrorText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring result = length != 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    if (text != nullptr) LocalFree(text);
    while (!result.empty() &&
           (result.back() == L'\n' || result.back() == L'\r' || result.back() == L' ' || result.back() == L'.'))
        result.pop_back();
    wchar_t number[40];
    std::swprintf(number, sizeof number / sizeof number[0], L"Windows error %lu", static_cast<unsigned long>(code));
    return result.empty() ? number : result + L" (" + number + L")";
}

}  // namespace simcam
