#include "system_error_text.h"

#include "text_encoding.h"
#include "unique_owner.h"

namespace common {

std::wstring WideSystemErrorText(DWORD code) {
    UniqueLocalMem<wchar_t> text;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(text.Receive()), 0, nullptr);
    std::wstring result = length != 0 && text ? std::wstring(text.Get(), length) : std::wstring();
    while (!result.empty() &&
           (result.back() == L'\n' || result.back() == L'\r' || result.back() == L' ' || result.back() == L'.'))
        result.pop_back();
    const std::wstring number = L"Windows error " + std::to_wstring(code);
    return result.empty() ? number : result + L" (" + number + L")";
}

std::string SystemErrorText(DWORD code) { return Utf8FromWide(WideSystemErrorText(code)); }

}  // namespace common
