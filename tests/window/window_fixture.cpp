/*
 * Runs the import window on a thread of its own inside the test process and drives it from the
 * test's thread with window messages. SetUp prepares a private folder and settings key; options_
 * must be complete before Start, which launches the thread and blocks until window_ is set and the
 * first listing has settled. Because both threads share one address space, list view messages may
 * carry pointers to local buffers. Close waits for the thread to end, and TearDown calls it before
 * deleting the folder and key.
 */
#include "window_fixture.h"

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cstdio>
#include <fstream>

#include "call_count.h"
#include "simcam_control.h"
#include "window_ids.h"

namespace {

void WriteBmp(const std::wstring& path, int side, int seed) {
    // BMP rows are padded to a multiple of four bytes: a side of 5 needs 15 bytes and gets (15 +
    // 3) & ~3 = 16, while 64 needs 192 and stays at 192.
    const int rowBytes = (side * 3 + 3) & ~3;
    const uint32_t pixels = static_cast<uint32_t>(rowBytes * side);
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + pixels;
    info.biSize = sizeof info;
    info.biWidth = side;
    info.biHeight = side;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::vector<char> rows(pixels);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            char* pixel = &rows[static_cast<std::size_t>(y * rowBytes + x * 3)];
            pixel[0] = static_cast<char>(x * 4 + seed * 40);
            pixel[1] = static_cast<char>(y * 4);
            pixel[2] = static_cast<char>(seed * 60);
        }
    std::ofstream out(path.c_str(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    out.write(rows.data(), static_cast<std::streamsize>(rows.size()));
}

}  // namespace

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0. Unsigned subtraction keeps the elapsed time right when the tick count wraps: from
// 0xFFFFFFF0 to 0x10 gives 0x20, 32 ms.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(10);
    }
    return true;
}

void WindowFixture::SetUp() {
    SimCam_Reset();
    dcp_calls::CountByThread();
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring id = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
    work_ = std::wstring(temp) + L"tessaly-window-" + id;
    CreateDirectoryW(work_.c_str(), nullptr);
    settingsKey_ = L"Software\\Tessaly\\ImportTest-" + id;
    options_.settingsKey = settingsKey_;
}

void WindowFixture::TearDown() {
    if (window_ != nullptr) Close();
    SHDeleteKeyW(HKEY_CURRENT_USER, settingsKey_.c_str());
    // pFrom is a list of names ended by an empty one, so it needs two nulls: this one and the one
    // c_str() adds.
    std::wstring from = work_ + L'\0';
    SHFILEOPSTRUCTW remove = {};
    remove.wFunc = FO_DELETE;
    remove.pFrom = from.c_str();
    remove.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationW(&remove);
}

std::wstring WindowFixture::MakeCameraFolder(int count, int side) {
    const std::wstring folder = work_ + L"\\camera";
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int i = 1; i <= count; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"\\PICT%04d.BMP", i);
        WriteBmp(folder + name, side, i);
    }
    return folder;
}

DWORD WINAPI WindowFixture::WindowThreadMain(void* parameter) {
    auto* self = static_cast<WindowFixture*>(parameter);
    OleInitialize(nullptr);
    self->window_ = CreateImportWindow(GetModuleHandleW(nullptr), self->options_, SW_SHOWNORMAL);
    // Signalled even when creation failed, or Start would wait forever; coming after the write to
    // window_, it also lets Start read that pointer.
    SetEvent(self->ready_.Get());
    if (self->window_ != nullptr) RunImportWindow(self->window_);
    OleUninitialize();
    return 0;
}

void WindowFixture::Start() {
    ready_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    thread_.Reset(CreateThread(nullptr, 0, &WindowFixture::WindowThreadMain, this, 0, &threadId_));
    // A failed ASSERT only returns from Start; the test body goes on unless it checks for a fatal
    // failure.
    ASSERT_TRUE(thread_);
    WaitForSingleObject(ready_.Get(), INFINITE);
    ASSERT_NE(window_, nullptr) << "the window was not made";
    ASSERT_TRUE(WaitIdle()) << "the first listing did not come";
}

void WindowFixture::Close() {
    PostMessageW(window_, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(thread_.Get(), 30000), WAIT_OBJECT_0) << "the window did not close";
    thread_.Reset();
    window_ = nullptr;
}

bool WindowFixture::WaitIdle(DWORD timeoutMs) {
    return WaitUntil(
        [this] {
            DWORD_PTR idle = 0;
            // A timed-out send returns 0 and counts as not idle, so a busy window is asked again.
            return SendMessageTimeoutW(window_, WM_IMPORT_WINDOW_IDLE, 0, 0, SMTO_NORMAL, 5000, &idle) && idle == 1;
        },
        timeoutMs);
}

void WindowFixture::Select(const std::vector<int>& items) {
    HWND list = Control(IDC_PICTURES);
    LVITEMW state = {};
    state.stateMask = LVIS_SELECTED;
    state.state = 0;
    // Item -1 addresses every item, so the old selection goes first and an empty list leaves
    // nothing selected.
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    for (int item : items) {
        state.state = LVIS_SELECTED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
    }
}

int WindowFixture::ItemCount() const {
    return static_cast<int>(SendMessageW(Control(IDC_PICTURES), LVM_GETITEMCOUNT, 0, 0));
}

std::wstring WindowFixture::ItemText(int item, int column) const {
    wchar_t text[512] = {};
    LVITEMW request = {};
    request.iSubItem = column;
    request.pszText = text;
    request.cchTextMax = 512;
    SendMessageW(Control(IDC_PICTURES), LVM_GETITEMTEXTW, static_cast<WPARAM>(item),
                 reinterpret_cast<LPARAM>(&request));
    return text;
}

std::wstring WindowFixture::Text(HWND control) const {
    wchar_t text[2048] = {};
    SendMessageW(control, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text));
    return text;
}

HWND WindowFixture::WaitForDialog(DWORD timeoutMs) const {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND top = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); top != nullptr;
                 top = FindWindowExW(nullptr, top, L"#32770", nullptr)) {
                DWORD process = 0;
                GetWindowThreadProcessId(top, &process);
                // Owner and process keep out dialogs of other programs; the visibility test passes
                // over one that is not shown yet.
                if (process == GetCurrentProcessId() && GetWindow(top, GW_OWNER) == window_ && IsWindowVisible(top)) {
                    found = top;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

int WindowFixture::LogCount(const char* part) const {
    int count = 0;
    // Counts lines, not hits: a line holding the part twice adds one.
    for (const std::string& line : SimCamLogLines())
        if (line.find(part) != std::string::npos) ++count;
    return count;
}
