// Text where it meets Windows: UTF-8 (the host tool's and the loader's
// strings), UTF-16 (file and module APIs, the simulator's messages) and the
// system's ANSI code page (the camera's 8-bit picture names, the plug-in's
// messages). A text the source encoding cannot decode converts to the
// empty string.
//
// For the programs around the plug-in (the loader, the host tool, the
// simulator, tests): std::string may throw std::bad_alloc, which the plug-in,
// built without exceptions, cannot meet, so it does not use these.
#pragma once

#include <string>

namespace common {

// `length` in UTF-16 units; -1 reads up to the terminating NUL.
std::string Utf8FromWide(const wchar_t* text, int length = -1);
std::string Utf8FromWide(const std::wstring& text);
std::wstring WideFromUtf8(const std::string& text);

// In the ANSI code page; what it cannot hold becomes its default character
// ("?").
std::wstring WideFromAnsi(const std::string& text);
std::string AnsiFromWide(const std::wstring& text);

// For the few interfaces that take 8-bit text only.
std::string Utf8FromAnsi(const char* text);
std::string AnsiFromUtf8(const std::string& text);

}  // namespace common
