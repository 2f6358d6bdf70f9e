// tessaly-window-bench: how long the picture window's own thread is held up
// while it imports. The window (tessaly-import's library) runs in this
// process on a thread of its own against the simulated camera, serving 200
// pictures over a paced link; this thread selects them all, starts the
// import through the options dialog as a user would, and then sends the
// window a message every 50 ms, timing each round trip until the import's
// summary appears. The longest round trip is the window's worst stall.
//
//   tessaly-window-bench [--pictures N] [--size BYTES] [--link usb|serial|instant]
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "import_window.h"
#include "simcam_control.h"
#include "window_ids.h"

namespace {

struct Plan {
    int pictures = 200;
    uint32_t size = 100 * 1000;  // bytes a picture: 0.1 s each over USB 1.1
    int32_t link = SIM_LINK_USB;
};

struct WindowRun {
    ImportWindowOptions options;
    HWND window = nullptr;
    HANDLE ready = nullptr;
};

DWORD WINAPI WindowThread(void* parameter) {
    auto* run = static_cast<WindowRun*>(parameter);
    OleInitialize(nullptr);
    run->window = CreateImportWindow(GetModuleHandleW(nullptr), run->options, SW_SHOWNORMAL);
    SetEvent(run->ready);
    if (run->window != nullptr) RunImportWindow(run->window);
    OleUninitialize();
    return 0;
}

double Now() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// A dialog owned by the window with this control, or null.
HWND DialogWith(HWND owner, int control) {
    for (HWND top = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); top != nullptr;
         top = FindWindowExW(nullptr, top, L"#32770", nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(top, &process);
        if (process == GetCurrentProcessId() && GetWindow(top, GW_OWNER) == owner && GetDlgItem(top, control))
            return top;
    }
    return nullptr;
}

HWND WaitForDialog(HWND owner, int control, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        HWND found = DialogWith(owner, control);
        if (found != nullptr || GetTickCount() - start > timeoutMs) return found;
        Sleep(10);
    }
}

bool WaitIdle(HWND window, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD_PTR idle = 0;
        if (SendMessageTimeoutW(window, WM_IMPORT_WINDOW_IDLE, 0, 0, SMTO_NORMAL, 5000, &idle) && idle == 1)
            return true;
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(20);
    }
}

bool ReadPlan(int argc, char** argv, Plan* plan) {
    for (int i = 1; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (std::strcmp(argv[i], "--pictures") == 0 && value) {
            plan->pictures = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--size") == 0 && value) {
            plan->size = static_cast<uint32_t>(std::atol(argv[++i]));
        } else if (std::strcmp(argv[i], "--link") == 0 && value) {
            const std::string link = argv[++i];
            plan->link = link == "serial" ? SIM_LINK_SERIAL : link == "instant" ? SIM_LINK_INSTANT : SIM_LINK_USB;
        } else {
            std::fprintf(stderr,
                         "Usage: tessaly-window-bench [--pictures N] [--size BYTES] [--link usb|serial|instant]\n");
            return false;
        }
    }
    return plan->pictures > 0;
}

std::wstring TemporaryFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"tessaly-window-bench-" + std::to_wstring(GetCurrentProcessId());
}

void RemoveFolder(const std::wstring& folder) {
    std::wstring from = folder + L'\0';
    SHFILEOPSTRUCTW remove = {};
    remove.wFunc = FO_DELETE;
    remove.pFrom = from.c_str();
    remove.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationW(&remove);
}

}  // namespace

int main(int argc, char** argv) {
    Plan plan;
    if (!ReadPlan(argc, argv, &plan)) return 2;
    SimCam_Reset();
    SimCam_ClearPictures();
    for (int i = 0; i < plan.pictures; ++i) {
        const std::string name = "IMG_" + std::to_string(1000 + i) + ".JPG";
        CameraPictureInfo info = {};
        info.size = plan.size;
        info.time = SYSTEMTIME{2024, 7, 0, 1, 9, static_cast<WORD>(i / 60 % 60), static_cast<WORD>(i % 60), 0};
        info.attrWord0 = 1;  // a still image of 640 x 480
        info.attrWord1 = 640;
        info.attrWord2 = 480;
        SimPicture picture = {name.c_str(), info, nullptr, plan.size, nullptr, 2000};
        SimCam_AddPicture(&picture);
    }
    SimCam_SetLink(plan.link);
    const std::wstring destination = TemporaryFolder();

    WindowRun run;
    run.options.settingsKey = L"Software\\Tessaly\\ImportBench";
    run.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, &WindowThread, &run, 0, nullptr);
    WaitForSingleObject(run.ready, INFINITE);
    if (run.window == nullptr || !WaitIdle(run.window, 600000)) {
        std::fprintf(stderr, "tessaly-window-bench: the window did not come up\n");
        return 1;
    }
    PostMessageW(run.window, WM_COMMAND, IDM_SELECT_ALL, 0);
    PostMessageW(run.window, WM_COMMAND, IDM_IMPORT, 0);
    HWND options = WaitForDialog(run.window, IDC_DESTINATION, 10000);
    if (options == nullptr) {
        std::fprintf(stderr, "tessaly-window-bench: no import dialog\n");
        return 1;
    }
    SendMessageW(GetDlgItem(options, IDC_DESTINATION), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(destination.c_str()));
    PostMessageW(options, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);

    // One round trip every 50 ms until the summary shows.
    std::vector<double> trips;
    const double start = Now();
    HWND summary = nullptr;
    while ((summary = DialogWith(run.window, IDC_SUMMARY_TEXT)) == nullptr) {
        const double sent = Now();
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(run.window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer);
        trips.push_back(Now() - sent);
        const double next = sent + 50.0 - Now();
        if (next > 0) Sleep(static_cast<DWORD>(next));
    }
    const double seconds = (Now() - start) / 1000.0;
    wchar_t text[512] = {}, failures[2048] = {};
    GetDlgItemTextW(summary, IDC_SUMMARY_TEXT, text, 512);
    GetDlgItemTextW(summary, IDC_FAILURES, failures, 2048);
    PostMessageW(summary, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    PostMessageW(run.window, WM_CLOSE, 0, 0);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(run.ready);
    RemoveFolder(destination);
    SHDeleteKeyW(HKEY_CURRENT_USER, run.options.settingsKey.c_str());

    std::sort(trips.begin(), trips.end());
    const double median = trips.empty() ? 0 : trips[trips.size() / 2];
    const double p99 = trips.empty() ? 0 : trips[std::min(trips.size() - 1, trips.size() * 99 / 100)];
    const double worst = trips.empty() ? 0 : trips.back();
    std::printf("import of %d pictures of %u bytes over the %s link: %.1f s\n", plan.pictures,
                static_cast<unsigned>(plan.size),
                plan.link == SIM_LINK_SERIAL ? "serial"
                : plan.link == SIM_LINK_USB  ? "USB 1.1"
                                             : "instant",
                seconds);
    std::printf("summary: %ls\nnot imported: %ls\n", text, failures);
    std::printf(
        "window round trips: %u, median %.2f ms, 99th percentile %.2f ms, longest %.2f ms (goal < 100 ms: %s)\n",
        static_cast<unsigned>(trips.size()), median, p99, worst, worst < 100.0 ? "met" : "NOT MET");
    return 0;
}
