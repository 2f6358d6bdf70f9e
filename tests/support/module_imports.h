// Watching what the loaded module calls: one of its imports pointed at a
// recorder of the test's own.
#pragma once

#include <windows.h>

// Points one by-name import of `module` at `replacement`; returns the
// function it pointed at before, or null when there is no such import.
void* PatchImport(HMODULE module, const char* dll, const char* function, void* replacement);

// The same for an import by ordinal (how the module imports the camera
// library).
void* PatchOrdinalImport(HMODULE module, const char* dll, WORD ordinal, void* replacement);
