// Tessaly Import, the picture window: the camera's pictures as a grid of
// thumbnails (or a details list), picked with mouse and keyboard and
// imported into a folder, deleted, taken, and the plug-in's own dialog. A
// library, so that the program is a thin face over it and the tests drive
// the real window in their own process.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "camera_connection.h"
#include "window_settings.h"

struct ImportWindowOptions {
    CameraConnection::Setup camera;
    // Under HKEY_CURRENT_USER.
    std::wstring settingsKey = kDefaultSettingsKey;
    // Asks for a folder, starting at `start`; the shell's folder dialog
    // unless a test answers in its place. False when none was chosen.
    std::function<bool(HWND owner, const std::wstring& start, std::wstring* chosen)> pickFolder;
};

// Makes the main window on the calling thread, which must have OLE set up
// (OleInitialize) and run the window's messages (RunImportWindow). Null when
// the window cannot be made.
HWND CreateImportWindow(HINSTANCE instance, const ImportWindowOptions& options, int show);

// Runs the calling thread's messages until the window is closed; the exit
// code of WM_QUIT.
int RunImportWindow(HWND window);
