// Everything the tool prints. Texts are UTF-8; a console gets them as the
// console's own wide characters, a pipe or a file gets UTF-8 bytes with the
// line ends as written ("\n"), whatever the Windows code page.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

void Out(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
void Err(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

// Whether standard error is a console (the progress bar redraws in place
// only there).
bool StderrIsConsole();

// Writes what Out() has buffered; Err() and the end of main() do it too.
void FlushOut();

// Whether standard output is a console: binary data is not written there.
bool StdoutIsConsole();

// Writes `size` bytes to standard output as they are (after what Out() has
// buffered). False, with `why` set, when not every byte went out (the
// reader closed a pipe, the disk of a redirection is full).
bool WriteStdoutBytes(const char* data, size_t size, std::string* why);
