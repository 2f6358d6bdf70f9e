// The picture window driven as a user drives it, in the test's process,
// against the simulated camera: what it shows, what each command does to the
// camera and the disk, and that its own thread never calls the plug-in (so
// a slow camera cannot stop it).
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "call_count.h"
#include "simcam_control.h"
#include "window_fixture.h"
#include "window_ids.h"

namespace {

class ImportWindowTest : public WindowFixture {
protected:
    // Every plug-in call came from a thread other than the window's.
    void ExpectNoCallFromTheWindowThread() {
        EXPECT_EQ(dcp_calls::OnThread(WindowThread()), 0);
        EXPECT_GT(dcp_calls::OnOtherThreads(WindowThread()), 0);
    }
    bool Visible(int id) const { return IsWindowVisible(Control(id)) != FALSE; }
};

TEST_F(ImportWindowTest, ShowsTheFolderCamerasPicturesWithNameAndCameraTime) {
    options_.camera.cameraDir = MakeCameraFolder(5, 64);
    Start();
    ASSERT_EQ(ItemCount(), 5);
    ASSERT_TRUE(WaitUntil([this] { return WaitIdle() && ItemText(4).find(L'\n') != std::wstring::npos; }));
    for (int item = 0; item < 5; ++item) {
        const std::wstring caption = ItemText(item);
        EXPECT_EQ(caption.substr(0, 13), L"PICT000" + std::to_wstring(item + 1) + L".BMP\n") << caption;
        // The second line is the camera's time: "YYYY-MM-DD HH:MM:SS".
        EXPECT_EQ(caption.size(), 13u + 19u) << caption;
    }
    // Each thumbnail was read once, with its record, as it came into view.
    EXPECT_EQ(LogCount("GetPictureInfo("), 5);
    EXPECT_EQ(LogCount("ReadPictureData("), 5);
    EXPECT_EQ(Text(Control(IDC_STATUS)), L"5 pictures on the camera");
    ExpectNoCallFromTheWindowThread();
}

TEST_F(ImportWindowTest, DetailsViewShowsSizeTimeAndPixelsOneKeyAway) {
    options_.camera.cameraDir = MakeCameraFolder(2, 40);
    Start();
    Command(IDM_VIEW_TOGGLE);
    ASSERT_TRUE(WaitUntil([this] { return WaitIdle() && !ItemText(1, 1).empty(); }));
    // 40 rows of 120 bytes behind 54 bytes of headers: 4,854 bytes.
    EXPECT_EQ(ItemText(0, 0), L"PICT0001.BMP");
    EXPECT_EQ(ItemText(0, 1), L"4.7 KB");
    EXPECT_EQ(ItemText(0, 2).size(), 19u);
    EXPECT_EQ(ItemText(0, 3), L"40 x 40");
    Command(IDM_VIEW_TOGGLE);
    ASSERT_TRUE(WaitIdle());
    EXPECT_NE(ItemText(0).find(L'\n'), std::wstring::npos);
}

TEST_F(ImportWindowTest, TenThousandPicturesListAtOnceAndOnlyThoseInViewAreRead) {
    SimCam_ClearPictures();
    for (int i = 0; i < 10000; ++i) {
        const std::string name = "P" + std::to_string(100000 + i) + ".JPG";
        // A pattern thumbnail: a BMP header before bytes that are no picture.
        SimPicture picture = {name.c_str(), {}, nullptr, 2000, nullptr, 600};
        SimCam_AddPicture(&picture);
    }
    Start();
    EXPECT_EQ(ItemCount(), 10000);
    ASSERT_TRUE(WaitIdle());
    const int read = LogCount("GetPictureInfo(");
    EXPECT_GT(read, 0);
    EXPECT_LT(read, 200) << "records read for pictures out of view";
    // The thumbnails that are no picture show the placeholder, and nothing fails.
    EXPECT_FALSE(Visible(IDC_MESSAGE));
    ExpectNoCallFromTheWindowThread();
}

TEST_F(ImportWindowTest, DeletesTheSelectionAfterAConfirmationThatNamesTheCount) {
    options_.camera.cameraDir = MakeCameraFolder(4);
    Start();
    Select({0, 2});
    Command(IDM_DELETE);
    HWND box = WaitForDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_NE(MessageOf(box).find(L"Delete these 2 pictures from the camera?"), std::wstring::npos) << MessageOf(box);
    Press(box, IDYES);
    ASSERT_TRUE(WaitUntil([this] { return WaitIdle() && ItemCount() == 2; }));
    EXPECT_EQ(ItemText(0, 0).substr(0, 12), L"PICT0002.BMP");
    EXPECT_EQ(ItemText(1, 0).substr(0, 12), L"PICT0004.BMP");
    EXPECT_EQ(LogCount("DeletePicture("), 2);

    // Answered "No": nothing goes.
    Select({1});
    Command(IDM_DELETE);
    box = WaitForDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_NE(MessageOf(box).find(L"Delete PICT0004.BMP from the camera?"), std::wstring::npos) << MessageOf(box);
    Press(box, IDNO);
    ASSERT_TRUE(WaitUntil([this] { return WaitForDialog(0) == nullptr; }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(ItemCount(), 2);
    EXPECT_EQ(LogCount("DeletePicture("), 2);
    ExpectNoCallFromTheWindowThread();
}

TEST_F(ImportWindowTest, TakesAPictureThatAppearsInTheGrid) {
    Start();
    ASSERT_EQ(ItemCount(), 4);
    Command(IDM_CAPTURE);
    ASSERT_TRUE(WaitUntil([this] { return WaitIdle() && ItemCount() == 5; }));
    EXPECT_EQ(LogCount("StartCapture("), 1);
    ExpectNoCallFromTheWindowThread();
}

TEST_F(ImportWindowTest, ThePlugInDialogIsModalOverTheMainWindowWhichStaysResponsive) {
    Start();
    Command(IDM_CAMERA_SETTINGS);
    HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(GetWindowThreadProcessId(dialog, nullptr), WindowThread()) << "shown by the window's own thread";
    EXPECT_FALSE(IsWindowEnabled(Window()));
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutW(Window(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer)) << "the window hangs";
    Press(dialog, IDOK);
    EXPECT_TRUE(WaitUntil([this] { return IsWindowEnabled(Window()) != FALSE; }));
    ASSERT_TRUE(WaitIdle());
    ExpectNoCallFromTheWindowThread();
}

TEST_F(ImportWindowTest, WithNoCameraSaysSoAndFindsItOnRetry) {
    SimCam_SetCameraFound(0);
    Start();
    EXPECT_EQ(ItemCount(), 0);
    ASSERT_TRUE(Visible(IDC_MESSAGE));
    EXPECT_EQ(Text(Control(IDC_MESSAGE)).find(L"No camera was found: "), 0u) << Text(Control(IDC_MESSAGE));
    EXPECT_TRUE(Visible(IDC_RETRY));
    EXPECT_EQ(Text(Control(IDC_STATUS)), L"No camera");

    SimCam_SetCameraFound(1);
    PostMessageW(Window(), WM_COMMAND, MAKEWPARAM(IDC_RETRY, BN_CLICKED), 0);
    ASSERT_TRUE(WaitUntil([this] { return WaitIdle() && ItemCount() == 4; }));
    EXPECT_FALSE(Visible(IDC_MESSAGE));
    EXPECT_FALSE(Visible(IDC_RETRY));
}

TEST_F(ImportWindowTest, AFailedCommandShowsItsCauseInTheWindow) {
    Start();
    SimCam_FailCall(16, 1, -1014);  // DeletePicture
    Select({1});
    Command(IDM_DELETE);
    HWND box = WaitForDialog();
    ASSERT_NE(box, nullptr);
    Press(box, IDYES);
    ASSERT_TRUE(WaitUntil([this] { return WaitIdle() && Visible(IDC_MESSAGE); }));
    const std::wstring message = Text(Control(IDC_MESSAGE));
    EXPECT_NE(message.find(L"PICT0002.JPG: Picture 2 could not be deleted: "), std::wstring::npos) << message;
    EXPECT_EQ(ItemCount(), 4);
}

TEST_F(ImportWindowTest, RemembersItsPlaceAndSizeAndKeepsAMinimumSize) {
    Start();
    SetWindowPos(Window(), nullptr, 40, 50, 640, 480, SWP_NOZORDER);
    Close();
    Start();
    RECT placed = {};
    GetWindowRect(Window(), &placed);
    EXPECT_EQ(placed.left, 40);
    EXPECT_EQ(placed.top, 50);
    EXPECT_EQ(placed.right - placed.left, 640);
    EXPECT_EQ(placed.bottom - placed.top, 480);
    SetWindowPos(Window(), nullptr, 0, 0, 100, 80, SWP_NOZORDER | SWP_NOMOVE);
    GetWindowRect(Window(), &placed);
    EXPECT_GE(placed.right - placed.left, 480);
    EXPECT_GE(placed.bottom - placed.top, 360);
}

// ---- Import ------------------------------------------------------------------

class ImportCommandTest : public ImportWindowTest {
protected:
    // Opens the options dialog for an import of `items`.
    void OpenOptions(const std::vector<int>& items) {
        Select(items);
        Command(IDM_IMPORT);
        options_dialog_ = WaitForDialogWith(IDC_DESTINATION);
        ASSERT_NE(options_dialog_, nullptr) << "no options dialog";
    }
    HWND WaitForDialogWith(int control, DWORD timeoutMs = 10000) {
        HWND found = nullptr;
        WaitUntil(
            [&] {
                found = WaitForDialog(0);
                return found != nullptr && GetDlgItem(found, control) != nullptr;
            },
            timeoutMs);
        return found != nullptr && GetDlgItem(found, control) != nullptr ? found : nullptr;
    }
    HWND WaitForSummary(DWORD timeoutMs = 60000) { return WaitForDialogWith(IDC_SUMMARY_TEXT, timeoutMs); }
    std::wstring OptionText(int id) const { return Text(GetDlgItem(options_dialog_, id)); }
    void SetText(int id, const std::wstring& text) {
        SendMessageW(GetDlgItem(options_dialog_, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    void Check(int id, bool on) {
        SendMessageW(GetDlgItem(options_dialog_, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
        SendMessageW(options_dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(options_dialog_, id)));
    }
    // The files under `folder`, by their path below it, sorted, with sizes.
    std::vector<std::pair<std::wstring, uint64_t>> FilesUnder(const std::wstring& folder,
                                                              const std::wstring& prefix = L"") const {
        std::vector<std::pair<std::wstring, uint64_t>> files;
        WIN32_FIND_DATAW found = {};
        const common::UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &found));
        if (!find) return files;
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                for (auto& inner : FilesUnder(folder + L"\\" + name, prefix + name + L"\\")) files.push_back(inner);
            } else {
                files.emplace_back(prefix + name, (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow);
            }
        } while (FindNextFileW(find.Get(), &found));
        std::sort(files.begin(), files.end());
        return files;
    }
    static uint64_t SizeOf(const std::wstring& path) {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
        return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    }

    HWND options_dialog_ = nullptr;
};

TEST_F(ImportCommandTest, ImportsTheSelectionIntoAFolderByItsPatternAndSkipsItTheSecondTime) {
    const std::wstring camera = MakeCameraFolder(4, 48);
    options_.camera.cameraDir = camera;
    Start();
    const std::wstring out = work_ + L"\\pictures";
    OpenOptions({1, 3});
    SetText(IDC_DESTINATION, out);
    SetText(IDC_PATTERN, L"shot-%i%e");
    EXPECT_EQ(OptionText(IDC_EXAMPLE), L"For example: " + out + L"\\shot-2.BMP");
    Press(options_dialog_, IDOK);
    HWND summary = WaitForSummary();
    ASSERT_NE(summary, nullptr);
    const std::wstring text = Text(GetDlgItem(summary, IDC_SUMMARY_TEXT));
    EXPECT_EQ(text.find(L"2 pictures saved into " + out), 0u) << text;
    const auto files = FilesUnder(out);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].first, L"shot-2.BMP");
    EXPECT_EQ(files[1].first, L"shot-4.BMP");
    EXPECT_EQ(files[0].second, SizeOf(camera + L"\\PICT0002.BMP"));
    EXPECT_EQ(files[1].second, SizeOf(camera + L"\\PICT0004.BMP"));
    Press(summary, IDCANCEL);
    ASSERT_TRUE(WaitIdle());

    // The same pictures again: already there. The folder and the pattern
    // were remembered.
    OpenOptions({1, 3});
    EXPECT_EQ(OptionText(IDC_DESTINATION), out);
    EXPECT_EQ(OptionText(IDC_PATTERN), L"shot-%i%e");
    Press(options_dialog_, IDOK);
    summary = WaitForSummary();
    ASSERT_NE(summary, nullptr);
    const std::wstring again = Text(GetDlgItem(summary, IDC_SUMMARY_TEXT));
    EXPECT_NE(again.find(L"0 pictures saved"), std::wstring::npos) << again;
    EXPECT_NE(again.find(L"2 skipped: already there."), std::wstring::npos) << again;
    EXPECT_EQ(FilesUnder(out).size(), 2u);
    ExpectNoCallFromTheWindowThread();
}

TEST_F(ImportCommandTest, IntoThePickedFolderInDatedFoldersAndDeletedFromTheCameraOnceVerified) {
    options_.camera.cameraDir = MakeCameraFolder(3, 32);
    const std::wstring picked = work_ + L"\\picked";
    options_.pickFolder = [picked](HWND, const std::wstring&, std::wstring* chosen) {
        *chosen = picked;
        return true;
    };
    Start();
    OpenOptions({0, 2});
    Press(options_dialog_, IDC_BROWSE);
    ASSERT_TRUE(WaitUntil([&] { return OptionText(IDC_DESTINATION) == picked; }));
    SetText(IDC_PATTERN, L"");
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(options_dialog_, IDC_DATED_FOLDERS)));
    Check(IDC_DATED_FOLDERS, true);
    Check(IDC_DELETE_AFTER, true);
    Press(options_dialog_, IDOK);
    HWND summary = WaitForSummary();
    ASSERT_NE(summary, nullptr);
    const std::wstring text = Text(GetDlgItem(summary, IDC_SUMMARY_TEXT));
    EXPECT_NE(text.find(L"2 deleted from the camera."), std::wstring::npos) << text;
    const auto files = FilesUnder(picked);
    ASSERT_EQ(files.size(), 2u);
    // YYYY-MM-DD\NAME: a folder of its own for the day the picture was taken.
    for (const auto& file : files) EXPECT_EQ(file.first.size(), 10u + 1u + 12u) << file.first;
    EXPECT_EQ(files[0].first.substr(10), L"\\PICT0001.BMP");
    EXPECT_EQ(files[1].first.substr(10), L"\\PICT0003.BMP");
    EXPECT_EQ(LogCount("DeletePicture("), 2);
    Press(summary, IDCANCEL);
    ASSERT_TRUE(WaitUntil([this] { return WaitIdle() && ItemCount() == 1; }));
    EXPECT_EQ(ItemText(0, 0).substr(0, 12), L"PICT0002.BMP");
    ExpectNoCallFromTheWindowThread();
}

TEST_F(ImportCommandTest, CancelDuringASlowLinkImportLeavesNoPartialFileAndTheWindowAnswers) {
    options_.camera.cameraDir = MakeCameraFolder(3, 160);  // 76,854 bytes: about 7 s each over serial
    Start();
    SimCam_SetLink(SIM_LINK_SERIAL);
    SimCam_ClearLog();
    const std::wstring out = work_ + L"\\slow";
    OpenOptions({0, 1, 2});
    SetText(IDC_DESTINATION, out);
    Press(options_dialog_, IDOK);
    HWND progress = WaitForDialogWith(IDC_PICTURE_BAR);
    ASSERT_NE(progress, nullptr);
    // The first picture is on its way.
    ASSERT_TRUE(WaitUntil([&] { return SendMessageW(GetDlgItem(progress, IDC_PICTURE_BAR), PBM_GETPOS, 0, 0) > 0; }));
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutW(Window(), WM_NULL, 0, 0, SMTO_NORMAL, 2000, &answer)) << "the window hangs";
    Press(progress, IDCANCEL);
    HWND summary = WaitForSummary(20000);
    ASSERT_NE(summary, nullptr) << "Cancel did not stop the picture in hand";
    const std::wstring text = Text(GetDlgItem(summary, IDC_SUMMARY_TEXT));
    EXPECT_NE(text.find(L"0 pictures saved"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"Cancelled: 3 not imported."), std::wstring::npos) << text;
    // The box of what was not imported, and why, says so too.
    const std::wstring why = Text(GetDlgItem(summary, IDC_FAILURES));
    EXPECT_NE(why.find(L"3 pictures: cancelled before they were saved."), std::wstring::npos) << why;
    // Nothing half-written, and no later picture started.
    EXPECT_TRUE(FilesUnder(out).empty());
    EXPECT_EQ(LogCount("ReadPictureData("), 1);
    EXPECT_TRUE(SendMessageTimeoutW(Window(), WM_NULL, 0, 0, SMTO_NORMAL, 2000, &answer));
    ExpectNoCallFromTheWindowThread();
}

TEST(ImportProgram, CarriesAManifestForVisualStylesAndSystemDpiAwareness) {
    const common::UniqueModule program(LoadLibraryExW(L"tessaly-import.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(program);
    HRSRC found = FindResourceW(program.Get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_NE(found, nullptr);
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(program.Get(), found)));
    const std::string manifest(bytes, SizeofResource(program.Get(), found));
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(
        manifest.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>"),
        std::string::npos);
}

}  // namespace
