// Drives the plug-in's modal dialog the way a user would, from a second
// thread, while the test's own thread sits in DCP_ShowPlugInDialog.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "plugin_under_test.h"

// A plain visible top-level window owned by the test's thread, standing in
// for the host application's main window. It records every change of its
// position that the system asks it to accept.
class HostWindow {
public:
    HostWindow(int x, int y, int width, int height);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND Handle() const { return window_; }
    RECT Rect() const;

    // SWP_ flags of each WM_WINDOWPOSCHANGING that moves the window.
    const std::vector<UINT>& Moves() const { return moves_; }
    void ForgetMoves() { moves_.clear(); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND window_ = nullptr;
    std::vector<UINT> moves_;
};

// Polls `done` every 10 ms until it holds or `timeoutMs` passes.
bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs = 10000);

// The dialog window (class "#32770") that thread `threadId` shows, or null.
HWND FindDialogOf(DWORD threadId);

// Waits until the dialog's thread has handled every message posted to it so
// far: a marker posted behind them (a button's pushed state) must come through.
// False when the dialog went away instead.
bool Settle(HWND dialog);

// What a user does.
void PressButton(HWND dialog, int id);  // a click on the button, sent
void PressKey(HWND dialog, UINT key);   // key down and up, posted to the focused control
HWND FocusOf(HWND dialog);

struct DialogRun {
    DCP_Status status = DCP_ERROR;
    bool appeared = false;
    bool endedBeforeOk = false;  // the call returned before the driver pressed OK
};

// Calls DCP_ShowPlugInDialog(parent, mode) on this thread. `script` runs on
// a second thread with the dialog once it appears; afterwards the dialog is
// ended with "OK" if it is still there. When no dialog appears, the script
// does not run.
DialogRun RunDialog(PluginUnderTest& plugin, HWND parent, int32_t mode,
                    const std::function<void(HWND dialog)>& script = {});
