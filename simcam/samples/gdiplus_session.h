// GDI+ for the simulator's picture work (sample JPEGs, thumbnails).
//
// It is started on first use, never from DllMain, and never shut down:
// GdiplusShutdown may not run inside DllMain, and the library has no other
// moment at which it ends. Started without its background thread, since the
// simulator only encodes and decodes and never paints, and with gdiplus.dll
// pinned, so the session outlives an unload of this library without leaving
// a thread or a dangling module behind.
#pragma once

#include <windows.h>

namespace simcam {

// Starts GDI+ once per process; false when it is not available.
bool GdiplusReady() noexcept;

// The class id of the installed encoder for a MIME type ("image/jpeg").
bool FindEncoder(const wchar_t* mimeType, CLSID* encoder) noexcept;

}  // namespace simcam
