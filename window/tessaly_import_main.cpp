// tessaly-import.exe: the picture window (import_window.h) as a program.
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "import_window.h"
#include "simulator_control.h"
#include "text_encoding.h"
#include "unique_owner.h"

namespace {

// MessageBoxW expands the tabs, so each option stays apart from its explanation. The same text
// serves --help and follows the problem in each command line error.
const wchar_t kUsage[] =
    L"Usage: tessaly-import [--camera-dir DIR] [--camera-link serial|usb|instant] [--module PATH]\n\n"
    L"Shows the camera's pictures and imports those you pick.\n\n"
    L"--module PATH\tload this plug-in instead of Tessaly.tpx beside this program\n"
    L"--camera-dir DIR\tsimulated camera only: serve the image files of DIR as its pictures\n"
    L"--camera-link LINK\tsimulated camera only: read pictures at the speed of a serial or USB 1.1 link";

// CommandLineToArgvW returns the pointer array and its strings as one block, so a single LocalFree
// releases them all.
struct LocalPolicy {
    using Value = LPWSTR*;
    static Value Invalid() noexcept { return nullptr; }
    void Close(Value block) const noexcept { LocalFree(block); }
};

// Word 0 is the program's name, so copying starts at 1. The words are copied because the block
// goes when this returns. If splitting fails, the list is empty and the program starts with its
// defaults.
std::vector<std::wstring> Arguments() {
    int count = 0;
    const common::UniqueOwner<LocalPolicy> words(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::wstring> arguments;
    for (int i = 1; words && i < count; ++i) arguments.emplace_back(words.Get()[i]);
    return arguments;
}

// False, with the message shown, for a command line that cannot be used.
bool ReadCommandLine(ImportWindowOptions* options, bool* help) {
    const std::vector<std::wstring> arguments = Arguments();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& word = arguments[i];
        // Reading goes on after a help switch, so "--help --bogus" still reports the unknown
        // option instead of showing the help.
        if (word == L"--help" || word == L"-h" || word == L"/?") {
            *help = true;
            continue;
        }
        const bool takesValue = word == L"--camera-dir" || word == L"--camera-link" || word == L"--module";
        std::wstring problem;
        if (!takesValue) {
            problem = L"Unknown option: " + word;
        } else if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
            problem = word + L" needs a value.";
        } else {
            // Moving i on keeps the value from being read as an option in the next round. It is
            // taken as it stands, even when it begins with dashes, and a repeated option keeps its
            // last value.
            const std::wstring& value = arguments[++i];
            if (word == L"--camera-dir") options->camera.cameraDir = value;
            if (word == L"--module") options->camera.modulePath = value;
            if (word == L"--camera-link" &&
                !simulator::CameraLinkByName(common::Utf8FromWide(value), &options->camera.cameraLink))
                problem = L"--camera-link takes " + common::WideFromUtf8(simulator::kCameraLinkNames) + L", not " +
                          value + L".";
        }
        if (!problem.empty()) {
            MessageBoxW(nullptr, (problem + L"\n\n" + kUsage).c_str(), L"Tessaly Import", MB_OK | MB_ICONERROR);
            return false;
        }
    }
    return true;
}

}  // namespace

// The exit code is 2 for an unusable command line, 1 when OLE or the window cannot be set up, 0
// after the help, and otherwise what RunImportWindow returns.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    ImportWindowOptions options;
    bool help = false;
    if (!ReadCommandLine(&options, &help)) return 2;
    if (help) {
        MessageBoxW(nullptr, kUsage, L"Tessaly Import", MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    // The folder picker (SHBrowseForFolderW) needs OLE on this thread.
    if (FAILED(OleInitialize(nullptr))) {
        MessageBoxW(nullptr, L"Windows' OLE could not be set up for this program.", L"Tessaly Import",
                    MB_OK | MB_ICONERROR);
        // A failed OleInitialize must not be balanced, so this leaves without OleUninitialize.
        return 1;
    }
    HWND window = CreateImportWindow(instance, options, show);
    int status = 1;
    if (window != nullptr) {
        status = RunImportWindow(window);
    } else {
        MessageBoxW(nullptr, L"The window could not be made.", L"Tessaly Import", MB_OK | MB_ICONERROR);
    }
    // Balances the successful OleInitialize, whether or not a window was made, and only after
    // RunImportWindow has returned.
    OleUninitialize();
    return status;
}
