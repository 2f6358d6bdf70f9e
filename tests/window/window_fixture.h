// Starts the real picture window (tessaly-import's library) in the test's
// own process, on a thread of its own as a program's main thread would run
// it, against the simulated camera library; and does what a user does with
// it: find a control by its id, select pictures, give a command, answer a
// dialog, wait for the camera thread. The window's settings go to a key of
// the test's own under HKEY_CURRENT_USER.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "import_window.h"
#include "unique_owner.h"

class WindowFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A camera folder under the test's work folder with `count` BMP files
    // PICT0001.BMP ... of the given side in pixels; the folder's path.
    std::wstring MakeCameraFolder(int count, int side = 64);

    // Starts the window and waits until its first listing is shown.
    void Start();
    // Closes it (as the caption's close button does) and waits for its thread.
    void Close();

    HWND Window() const { return window_; }
    HWND Control(int id) const { return GetDlgItem(window_, id); }
    DWORD WindowThread() const { return threadId_; }

    // Waits until the camera thread has nothing in hand and every result is
    // shown; false after `timeoutMs`.
    bool WaitIdle(DWORD timeoutMs = 20000);
    void Command(int id) { PostMessageW(window_, WM_COMMAND, id, 0); }
    void Select(const std::vector<int>& items);
    int ItemCount() const;
    std::wstring ItemText(int item, int column = 0) const;
    std::wstring Text(HWND control) const;

    // A dialog box (class #32770) owned by the main window, shown by any
    // thread of the process; null when none came within `timeoutMs`.
    HWND WaitForDialog(DWORD timeoutMs = 10000) const;
    void Press(HWND dialog, int id) { PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // The text of a message box's message.
    std::wstring MessageOf(HWND box) const { return Text(GetDlgItem(box, 0xFFFF)); }

    // The simulated camera library's log lines that contain `part`.
    int LogCount(const char* part) const;

    ImportWindowOptions options_;
    std::wstring work_;  // this test's own folder, removed afterwards
    std::wstring settingsKey_;

private:
    static DWORD WINAPI WindowThreadMain(void* self);
    common::UniqueHandle thread_;
    common::UniqueHandle ready_;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
};

// Polls `done` every 10 ms until it holds or `timeoutMs` passes.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);
