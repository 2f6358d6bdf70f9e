// Everything the tool prints. Texts are UTF-8; a console gets them as the
// console's own wide characters, a pipe or a file gets UTF-8 bytes with the
// line ends as written ("\n"), whatever the Windows code page.
#pragma once

#include <cstdarg>

void Out(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
void Err(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

// Whether standard error is a console (the progress bar redraws in place
// only there).
bool StderrIsConsole();

// Writes what Out() has buffered; Err() and the end of main() do it too.
void FlushOut();
