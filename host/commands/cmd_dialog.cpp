// tessaly-host dialog: a plain host window, and the plug-in's dialog over it.
#include <windows.h>

#include <string>

#include "commands.h"
#include "console_output.h"
#include "interruption.h"
#include "text_encoding.h"

namespace {

const char kHostClass[] = "TessalyHostWindow";
constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kWatchIntervalMs = 50;

// The dialog is modal, so the tool watches for it from a timer of its own
// window, which the dialog's message loop keeps serving.
struct DialogWatch {
    DWORD closeAfterMs = 0;  // 0: the user ends the dialog
    bool shown = false;
    DWORD shownAt = 0;
    bool pressed = false;
};
DialogWatch g_watch;

BOOL CALLBACK KeepVisibleDialog(HWND window, LPARAM found) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

void WatchDialog() {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &KeepVisibleDialog, reinterpret_cast<LPARAM>(&dialog));
    if (dialog == nullptr) return;
    if (!g_watch.shown) {
        wchar_t caption[64] = {};
        GetWindowTextW(dialog, caption, sizeof caption / sizeof caption[0]);
        RECT r = {};
        GetWindowRect(dialog, &r);
        Out("Dialog \"%s\" shown at (%ld, %ld), %ld x %ld.\n", common::Utf8FromWide(caption).c_str(), r.left, r.top,
            r.right - r.left, r.bottom - r.top);
        FlushOut();
        g_watch.shown = true;
        g_watch.shownAt = GetTickCount();
    }
    // Ctrl+C ends the dialog the way its user would, so the call in hand
    // returns.
    const bool timeUp = g_watch.closeAfterMs != 0 && GetTickCount() - g_watch.shownAt >= g_watch.closeAfterMs;
    if (timeUp || (Interrupted() && !g_watch.pressed)) {
        g_watch.closeAfterMs = 0;
        g_watch.pressed = true;
        Out("Pressing OK.\n");
        FlushOut();
        SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    }
}

LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            if (wParam == kWatchTimer) WatchDialog();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT client = {};
            GetClientRect(window, &client);
            SetBkMode(dc, TRANSPARENT);
            DrawTextA(dc, "tessaly-host: the host application's window", -1, &client,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            EndPaint(window, &paint);
            return 0;
        }
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

HWND MakeHostWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProcedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = kHostClass;
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, kHostClass, "Tessaly host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 560, 400,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window != nullptr) UpdateWindow(window);
    return window;
}

const char* StatusName(DCP_Status status) {
    switch (status) {
        case DCP_OK:
            return "DCP_OK";
        case DCP_ERROR:
            return "DCP_ERROR";
        case DCP_BAD_PARAM:
            return "DCP_BAD_PARAM";
        default:
            return "a camera-library code";
    }
}

}  // namespace

int RunDialog(const PluginModule& module, const CommandLine& line) {
    int mode = 0;
    if (line.operands.size() > 1 || (line.operands.size() == 1 && !ParseInt32(line.operands[0], &mode)))
        return UsageError("dialog takes [--close-after MS] [MODE], MODE a whole number");
    if (line.Has("--close-after")) {
        int ms = 0;
        if (!ParseInt32(line.Value("--close-after"), &ms) || ms <= 0)
            return UsageError("--close-after needs a time in milliseconds, e.g. '--close-after 3000'");
        g_watch.closeAfterMs = static_cast<DWORD>(ms);
    }

    DCP_Status status = module->Init(nullptr);
    if (status != DCP_OK) {
        Err("tessaly-host: DCP_Init failed: %s\n", module.Message(status).c_str());
        return kExitFailed;
    }

    HWND host = MakeHostWindow();
    if (host == nullptr) {
        Err("tessaly-host: cannot make the host window (Windows error %lu)\n", GetLastError());
        return kExitFailed;
    }
    SetTimer(host, kWatchTimer, kWatchIntervalMs, nullptr);
    Out("Showing the plug-in dialog (mode %d) over the host window; OK ends it.\n", mode);
    FlushOut();

    status = module->ShowPlugInDialog(host, mode);

    KillTimer(host, kWatchTimer);
    DestroyWindow(host);
    Out("DCP_ShowPlugInDialog returned %ld (%s).\n", static_cast<long>(status), StatusName(status));
    if (status != DCP_OK) {
        Err("tessaly-host: %s\n", module.Message(status).c_str());
        return kExitFailed;
    }
    return kExitOk;
}
