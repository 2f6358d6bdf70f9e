/*
 * Lets a test operate a modal dialog that blocks its own thread. RunDialog starts a second thread
 * that polls for the dialog, runs the test's script on it and presses OK, while the calling thread
 * sits in the plug-in's call; atomic flags tell each side how far the other has got. The helpers
 * reach the dialog only through window messages and queries, with time limits on those that wait.
 * HostWindow serves as the parent and notes each move it is asked to make.
 */
#include "dialog_driver.h"

#include <atomic>
#include <thread>

namespace {

const char kHostClass[] = "TessalyTestHost";

}  // namespace

HostWindow::HostWindow(int x, int y, int width, int height) {
    // A class name can be registered only once per module, so the static initializer does it for
    // the first window and later ones reuse it.
    static const ATOM registered = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &HostWindow::Procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
        wc.lpszClassName = kHostClass;
        return RegisterClassA(&wc);
    }();
    (void)registered;
    window_ = CreateWindowExA(0, kHostClass, "Test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height,
                              nullptr, nullptr, GetModuleHandleA(nullptr), this);
}

HostWindow::~HostWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
}

RECT HostWindow::Rect() const {
    RECT r = {};
    GetWindowRect(window_, &r);
    return r;
}

LRESULT CALLBACK HostWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The pointer given to CreateWindowExA arrives here. Messages sent before this one find no
    // object, hence the null check below.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_WINDOWPOSCHANGING && self != nullptr) {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        // Changes of size or stacking order alone carry SWP_NOMOVE and are not recorded.
        if (!(pos->flags & SWP_NOMOVE)) self->moves_.push_back(pos->flags);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction stays correct when the tick count wraps round to zero.
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(10);
    }
    return true;
}

namespace {

BOOL CALLBACK KeepDialog(HWND window, LPARAM found) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    // TRUE continues the enumeration; the first dialog found ends it.
    if (lstrcmpA(name, "#32770") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

}  // namespace

HWND FindDialogOf(DWORD threadId) {
    HWND found = nullptr;
    EnumThreadWindows(threadId, &KeepDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

bool Settle(HWND dialog) {
    HWND ok = GetDlgItem(dialog, IDOK);
    if (ok == nullptr || !PostMessageA(ok, BM_SETSTATE, TRUE, 0)) return false;
    const bool through = WaitFor([&] {
        DWORD_PTR state = 0;
        if (!IsWindow(dialog)) return true;
        SendMessageTimeoutA(ok, BM_GETSTATE, 0, 0, SMTO_ABORTIFHUNG, 2000, &state);
        return (state & BST_PUSHED) != 0;
    });
    if (!IsWindow(dialog)) return false;
    DWORD_PTR ignored = 0;
    // Takes the marker back; left pushed, it would satisfy the next Settle at once.
    SendMessageTimeoutA(ok, BM_SETSTATE, FALSE, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
    return through;
}

// Never SMTO_ABORTIFHUNG: a dialog whose thread is still inside the shell
// start of an earlier press for more than five seconds (a loaded machine)
// counts as hung, and the click would be dropped unsent. A click that times
// out here stays queued and reaches the dialog once it is free, as a user's
// would.
void PressButton(HWND dialog, int id) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(GetDlgItem(dialog, id), BM_CLICK, 0, 0, SMTO_NORMAL, 10000, &ignored);
}

HWND FocusOf(HWND dialog) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    // GetFocus would see only the calling thread's own focus, and the dialog belongs to another.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

void PressKey(HWND dialog, UINT key) {
    HWND target = FocusOf(dialog);
    if (target == nullptr) target = dialog;
    const UINT scan = MapVirtualKeyA(key, 0);
    PostMessageA(target, WM_KEYDOWN, key, 1 | (scan << 16));
    // Bits 30 and 31 mark a key that was down and is now released. For Tab, scan code 0x0F, the
    // pair is 0x000F0001 and 0xC00F0001.
    PostMessageA(target, WM_KEYUP, key, 1 | (scan << 16) | (3u << 30));
}

DialogRun RunDialog(PluginUnderTest& plugin, HWND parent, int32_t mode,
                    const std::function<void(HWND dialog)>& script) {
    std::atomic<bool> returned{false};
    std::atomic<bool> appeared{false};
    std::atomic<bool> okPressed{false};
    const DWORD showingThread = GetCurrentThreadId();

    std::thread driver([&] {
        HWND dialog = nullptr;
        // Shown only once WM_INITDIALOG is through.
        WaitFor([&] {
            if (returned) return true;
            dialog = FindDialogOf(showingThread);
            return dialog != nullptr && IsWindowVisible(dialog);
        });
        if (returned && (dialog == nullptr || !IsWindow(dialog))) return;
        appeared = true;
        if (script) script(dialog);
        // Set before the press, since the press may end the dialog and let the other thread read
        // the flag immediately.
        okPressed = true;
        if (IsWindow(dialog)) PressButton(dialog, IDOK);
    });

    DialogRun run;
    run.status = plugin.ShowPlugInDialog(parent, mode);
    const bool early = !okPressed;
    // Releases a driver still waiting for a dialog that never came; the join must follow, because
    // the thread uses this function's locals.
    returned = true;
    driver.join();
    run.appeared = appeared;
    run.endedBeforeOk = run.appeared && early;
    return run;
}
