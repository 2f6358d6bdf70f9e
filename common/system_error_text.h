// The system's text for a Windows error code, as the loader, the host tool
// and the simulator put it into their messages: "Access denied (Windows
// error 5)". The text's final full stop and line end are dropped, so that it
// reads as a clause; a code the system has no text for is the number alone.
//
// Not for the plug-in (built without exceptions): the strings may throw
// std::bad_alloc.
#pragma once

#include <windows.h>

#include <string>

namespace common {

std::wstring WideSystemErrorText(DWORD code);
// The same in UTF-8.
std::string SystemErrorText(DWORD code);

}  // namespace common
