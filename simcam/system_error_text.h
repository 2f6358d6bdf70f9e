// Texts of Windows error codes, for the simulator's messages.
#pragma once

#include <windows.h>

#include <string>

namespace simcam {

// The system's text for the code with its number: "Access denied (Windows
// error 5)". The text's final full stop and line end are dropped, so it
// reads as a clause.
std::wstring SystemErrorText(DWORD code);

}  // namespace simcam
