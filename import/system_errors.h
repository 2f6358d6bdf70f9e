// Windows error codes as the tool says them: its own words for the causes a
// user meets most (Wine's system texts are terse, e.g. "Disk full."), the
// system's text with the code for the rest (system_error_text.h).
#pragma once

#include <windows.h>

#include <string>

// The cause of a failed operation on `path` (UTF-8), e.g. "the disk is full".
std::string FileErrorCause(DWORD code, const std::string& path);
