// window_remote: drives a running tessaly-import.exe from another process, as
// scripts/screenshot-import.sh needs to take its screenshots from the real
// program: each argument group is one step, done in order.
//   command ID          the main window's menu command ID (window_ids.h)
//   set CONTROL TEXT    the text of CONTROL in the dialog over the window that has it
//   press CONTROL       a click on that dialog's button CONTROL
//   wait CONTROL        until a dialog with CONTROL is up (60 s at most)
//   idle                until the camera thread has nothing in hand (60 s at most)
//   rect                prints the main window's place as ImageMagick's geometry WxH+X+Y
//   sleep MS
// Exit status 1 when a step cannot be done.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "window_ids.h"

namespace {

HWND MainWindow() { return FindWindowW(L"TessalyImportWindow", nullptr); }

HWND DialogWith(int control) {
    HWND owner = MainWindow();
    for (HWND top = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); top != nullptr;
         top = FindWindowExW(nullptr, top, L"#32770", nullptr))
        if (GetWindow(top, GW_OWNER) == owner && GetDlgItem(top, control) != nullptr && IsWindowVisible(top))
            return top;
    return nullptr;
}

bool Until(bool (*done)(int), int argument) {
    for (int waited = 0; waited < 60000; waited += 50) {
        if (done(argument)) return true;
        Sleep(50);
    }
    return false;
}

bool Idle(int) {
    DWORD_PTR idle = 0;
    return SendMessageTimeoutW(MainWindow(), WM_IMPORT_WINDOW_IDLE, 0, 0, SMTO_NORMAL, 5000, &idle) && idle == 1;
}

bool HasDialog(int control) { return DialogWith(control) != nullptr; }

std::wstring Wide(const char* text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], length);
    wide.resize(wide.size() - 1);
    return wide;
}

bool Step(int argc, char** argv, int* i) {
    const std::string step = argv[(*i)++];
    auto next = [&]() -> const char* { return *i < argc ? argv[(*i)++] : ""; };
    if (step == "command") return PostMessageW(MainWindow(), WM_COMMAND, std::atoi(next()), 0) != FALSE;
    if (step == "idle") return Until(&Idle, 0);
    if (step == "wait") return Until(&HasDialog, std::atoi(next()));
    if (step == "sleep") {
        Sleep(static_cast<DWORD>(std::atoi(next())));
        return true;
    }
    if (step == "set" || step == "press") {
        const int control = std::atoi(next());
        HWND dialog = DialogWith(control);
        if (dialog == nullptr) return false;
        if (step == "press") return PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), 0) != FALSE;
        const std::wstring text = Wide(next());
        return SendMessageW(GetDlgItem(dialog, control), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) != 0;
    }
    if (step == "rect") {
        RECT rect = {};
        if (!GetWindowRect(MainWindow(), &rect)) return false;
        std::printf("%ldx%ld+%ld+%ld\n", rect.right - rect.left, rect.bottom - rect.top, rect.left, rect.top);
        return true;
    }
    std::fprintf(stderr, "window_remote: unknown step '%s'\n", step.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (!Until([](int) { return MainWindow() != nullptr; }, 0)) {
        std::fprintf(stderr, "window_remote: no Tessaly Import window\n");
        return 1;
    }
    for (int i = 1; i < argc;) {
        const int at = i;
        if (!Step(argc, argv, &i)) {
            std::fprintf(stderr, "window_remote: step '%s' failed\n", argv[at]);
            return 1;
        }
    }
    return 0;
}
