// The tool keeps every text in UTF-8 and converts only where it meets
// Windows: wide strings for file and module APIs, the camera's 8-bit names.
#pragma once

#include <string>
#include <vector>

std::string Utf8FromWide(const wchar_t* text, int length = -1);
std::wstring WideFromUtf8(const std::string& text);

// 8-bit text in the system's ANSI code page: picture names as the camera
// library gives them, the plug-in's messages.
std::string Utf8FromAnsi(const char* name);

// For the few interfaces that take 8-bit text only; what the ANSI code page
// cannot hold becomes "?".
std::string AnsiFromUtf8(const std::string& text);

// The command line as UTF-8 arguments (argv[0] dropped); main()'s own argv
// is in the ANSI code page and loses what it cannot hold.
std::vector<std::string> CommandLineArguments();
