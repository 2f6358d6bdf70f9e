// The import library (import/) in the test's own process, driving the built
// plug-in over the simulated camera: what a moved picture's file must prove
// before the camera's copy goes, and the folders a run makes and removes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#include "camera_fixture.h"
#include "picture_import.h"
#include "system_paths.h"

namespace {

namespace fs = std::filesystem;

// Keeps what the run says, and lets a test touch each file once it is saved
// and before it is read back.
class RecordingObserver : public ImportObserver {
public:
    bool StopRequested() override { return stop.load(); }
    void DownloadStarted(const PictureEvent& picture, const RunFigures&) override {
        Heard("started", picture);
        if (onStarted) onStarted(picture);
    }
    void DownloadFinished(const PictureEvent& picture, const char*, const RunFigures&) override {
        Heard("finished", picture);
    }
    void FileSaved(const PictureEvent& picture, const std::string& path) override {
        Heard("saved", picture);
        if (onSaved) onSaved(picture, path);
    }
    void Notice(const PictureEvent*, NoticeKind kind, const std::string& text) override {
        if (kind == NoticeKind::kFailure) failures += text + "\n";
    }
    void PictureFinished(const PictureEvent& picture, const PictureResult& result) override {
        Heard("ended", picture);
        files.push_back(result.file);
    }
    void Heard(const char* what, const PictureEvent& picture) {
        heard.push_back({what, picture.position});
        if (GetCurrentThreadId() != runThread) otherThread = true;
    }
    // What was heard of the picture at `position`, or with 0, the ends of
    // every picture: "started saved finished ended", "1 2".
    std::string HeardOf(size_t position) const {
        std::string said;
        for (const auto& call : heard) {
            if (position == 0 && call.first == "ended") said += (said.empty() ? "" : " ") + std::to_string(call.second);
            if (position != 0 && call.second == position) said += (said.empty() ? "" : " ") + call.first;
        }
        return said;
    }
    std::function<void(const PictureEvent&)> onStarted;
    std::function<void(const PictureEvent&, const std::string&)> onSaved;
    std::string failures;
    std::vector<std::string> files;                     // each picture's, in order
    std::vector<std::pair<std::string, size_t>> heard;  // the calls but the progress reports, in order
    DWORD runThread = GetCurrentThreadId();
    bool otherThread = false;
    std::atomic<bool> stop{false};
};

class ImportTest : public CameraFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CameraFixture::SetUp());
        UsePictures({MakeTestPicture(1), MakeTestPicture(2)});
        ASSERT_NO_FATAL_FAILURE(ConnectAndList());
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("tessaly-import-") + test->name();
        for (char& c : name)
            if (c == '/') c = '_';
        folder = fs::temp_directory_path() / name;
        RemoveFolder();
        fs::create_directories(folder);
    }
    void TearDown() override {
        RemoveFolder();
        CameraFixture::TearDown();
    }
    void RemoveFolder() const { RemoveTree(L"\\\\?\\" + fs::absolute(folder).wstring()); }
    // Through the long form, by the system's own calls: std::filesystem
    // here takes plain paths only, and this tree goes past them.
    static void RemoveTree(const std::wstring& path) {
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    RemoveTree(path + L"\\" + name);
                } else {
                    DeleteFileW((path + L"\\" + name).c_str());
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(path.c_str());
    }

    ImportReport Run(const ImportOptions& options) {
        CameraAccess access;
        access.exports = &plugin;
        access.connection = connection;
        PictureImport import(access, folder.string(), options, &observer, false);
        return import.Run({{1, pictures[0].name}, {2, pictures[1].name}});
    }

    int PicturesOnCamera() {
        DCP_DirInfo* listing = nullptr;
        EXPECT_EQ(plugin.GetDirInfo(connection, "\\", &listing), DCP_OK);
        const int count = listing != nullptr ? listing->count : -1;
        plugin.FreeDirInfo(listing);
        return count;
    }

    fs::path folder;
    RecordingObserver observer;
};

// What happens to the second picture's file between its flush and its read-back.
enum class Change { kNone, kOneByte, kOneMore, kOneLess, kGone };

struct VerifyCase : Described {
    Change change;
    bool deleteAfter;  // else --verify alone
};

void ChangeFile(const std::string& path, Change change) {
    const uintmax_t size = fs::file_size(path);
    if (change == Change::kOneByte) {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(static_cast<std::streamoff>(size / 2));
        const char byte = static_cast<char>(file.get() ^ 0x01);
        file.seekp(static_cast<std::streamoff>(size / 2));
        file.put(byte);
    }
    if (change == Change::kOneMore) std::ofstream(path, std::ios::app | std::ios::binary).put('\0');
    if (change == Change::kOneLess) fs::resize_file(path, size - 1);
    if (change == Change::kGone) fs::remove(path);
}

class VerifyTest : public ImportTest, public testing::WithParamInterface<VerifyCase> {};

TEST_P(VerifyTest, APictureLeavesTheCameraOnlyWhenItsFileReadsBackAsDelivered) {
    const VerifyCase& c = GetParam();
    std::string changed;
    observer.onSaved = [&](const PictureEvent& picture, const std::string& path) {
        if (picture.index != 2) return;
        changed = path;
        ChangeFile(path, c.change);
    };
    ImportOptions options;
    options.deleteAfter = c.deleteAfter;
    options.verify = !c.deleteAfter;
    const ImportReport report = Run(options);

    ASSERT_FALSE(changed.empty()) << "the second picture's file was never reported saved";
    const bool intact = c.change == Change::kNone;
    EXPECT_EQ(report.AllDone(), intact) << observer.failures;
    EXPECT_EQ(report.pictures.saved, intact ? 2 : 1);
    EXPECT_EQ(report.pictures.failed, intact ? 0 : 1);
    EXPECT_EQ(report.deleted, c.deleteAfter ? report.pictures.saved : 0);
    EXPECT_EQ(PicturesOnCamera(), c.deleteAfter ? 2 - report.deleted : 2);
    EXPECT_EQ(report.bytes, report.pictures.saved * uint64_t{pictures[0].image.size()});
    // A file that does not hold the camera's bytes is not left under the
    // picture's name, and the failure names it.
    EXPECT_EQ(fs::exists(changed), intact);
    if (!intact) {
        EXPECT_NE(observer.failures.find(changed), std::string::npos) << observer.failures;
        EXPECT_NE(observer.failures.find("stays on the camera"), std::string::npos) << observer.failures;
    }
    EXPECT_TRUE(fs::exists(folder / pictures[0].name));
}

INSTANTIATE_TEST_SUITE_P(Changes, VerifyTest,
                         testing::Values(VerifyCase{{"untouched_moved"}, Change::kNone, true},
                                         VerifyCase{{"one_byte_changed_moved"}, Change::kOneByte, true},
                                         VerifyCase{{"one_byte_changed_verified"}, Change::kOneByte, false},
                                         VerifyCase{{"one_byte_more_moved"}, Change::kOneMore, true},
                                         VerifyCase{{"one_byte_less_moved"}, Change::kOneLess, true},
                                         VerifyCase{{"gone_before_the_read_back_moved"}, Change::kGone, true}),
                         [](const testing::TestParamInfo<VerifyCase>& info) { return std::string(info.param.what); });

// Whether `path` holds exactly `image`.
bool Holds(const fs::path& path, const std::vector<uint8_t>& image) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return bytes == image;
}

// Names in `folder` of the importer's temporaries' forms (a part, the run's
// folder of them), at any depth.
std::vector<std::string> TemporariesIn(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().rfind("~tessaly-", 0) == 0) found.push_back(entry.path().string());
    return found;
}

// A picture's file is written while the next one downloads (on a writer
// thread), yet the run tells its observer everything on its own thread and
// each picture's calls in their order, the pictures' ends in the pictures'
// order; and a file is under its name only whole: at the start of each
// download, any earlier picture's file already there holds all its bytes.
TEST_F(ImportTest, TheObserverHearsEachPictureInOrderOnTheRunsThreadAndFilesAppearWhole) {
    std::string halfSeen;
    observer.onStarted = [&](const PictureEvent& picture) {
        for (size_t i = 0; i + 1 < picture.position; ++i) {
            const fs::path file = folder / pictures[i].name;
            if (fs::exists(file) && !Holds(file, pictures[i].image)) halfSeen += file.string() + " ";
        }
    };
    const ImportReport report = Run(ImportOptions());
    EXPECT_TRUE(report.AllDone()) << observer.failures;
    EXPECT_EQ(observer.HeardOf(1), "started saved finished ended");
    EXPECT_EQ(observer.HeardOf(2), "started saved finished ended");
    EXPECT_EQ(observer.HeardOf(0), "1 2");
    EXPECT_FALSE(observer.otherThread);
    EXPECT_EQ(halfSeen, "");
    for (const TestPicture& picture : pictures) EXPECT_TRUE(Holds(folder / picture.name, picture.image));
    EXPECT_EQ(TemporariesIn(folder), std::vector<std::string>());
}

// A stop asked for while the first picture's file is told saved, with the
// second's on its way to the writer: what the report counts saved is
// exactly what is on disk, whole, and no temporary is left.
TEST_F(ImportTest, AStopWhileAFileIsBeingWrittenLeavesNothingHalfAndCountsWhatIsSaved) {
    observer.onSaved = [&](const PictureEvent&, const std::string&) { observer.stop = true; };
    const ImportReport report = Run(ImportOptions());
    EXPECT_TRUE(report.interrupted);
    int onDisk = 0;
    for (const TestPicture& picture : pictures) {
        if (!fs::exists(folder / picture.name)) continue;
        ++onDisk;
        EXPECT_TRUE(Holds(folder / picture.name, picture.image)) << picture.name;
    }
    EXPECT_GE(onDisk, 1);
    EXPECT_EQ(report.pictures.saved, onDisk);
    EXPECT_EQ(report.bytes, onDisk * uint64_t{pictures[0].image.size()});
    EXPECT_EQ(TemporariesIn(folder), std::vector<std::string>());
}

TEST_F(ImportTest, FoldersMadeForAPictureThatFailedGoAgain) {
    observer.onSaved = [](const PictureEvent& picture, const std::string& path) {
        if (picture.index == 2) ChangeFile(path, Change::kOneByte);
    };
    ImportOptions options;
    options.verify = true;
    options.namePattern = "%Y/%m/%d/%n%e";
    const ImportReport report = Run(options);
    EXPECT_EQ(report.pictures.saved, 1);
    EXPECT_EQ(report.pictures.failed, 1);
    EXPECT_TRUE(fs::exists(folder / "2001" / "02" / "03" / pictures[0].name));
    EXPECT_FALSE(fs::exists(folder / "2002")) << "made for the picture that failed, and left empty";
}

TEST_F(ImportTest, PrepareFolderMakesTheMissingFoldersAbove) {
    const fs::path deep = folder / "a" / "b" / "c";
    EXPECT_EQ(PrepareFolder(deep.string()), "");
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_EQ(PrepareFolder(deep.string() + "\\"), "") << "there already";
    std::ofstream(folder / "file").put('x');
    const std::string inFile = (folder / "file" / "d").string();
    EXPECT_NE(PrepareFolder(inFile).find("file"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "file" / "d"));
}

// ---- Long paths --------------------------------------------------------------

struct LongPathCase : Described {
    std::wstring start;  // the path's beginning, filled up to `length` with names of 50
    size_t length;
    std::wstring form;  // how the form begins; empty: refused
};

std::wstring PathOf(const std::wstring& start, size_t length) {
    std::wstring path = start;
    while (path.size() < length) path += (path.size() % 51 == 50 ? L'\\' : L'a');
    return path;
}

class LongPathTest : public testing::TestWithParam<LongPathCase> {};

TEST_P(LongPathTest, LongPathsTakeTheirLongFormOrAreRefused) {
    const LongPathCase& c = GetParam();
    const std::wstring path = PathOf(c.start, c.length);
    ASSERT_EQ(path.size(), c.length);
    std::wstring form;
    std::string why;
    const bool taken = LongPathForm(path, &form, &why);
    EXPECT_EQ(taken, !c.form.empty()) << why;
    if (!taken) {
        EXPECT_NE(why.find(std::to_string(c.length) + " characters"), std::string::npos) << why;
        return;
    }
    EXPECT_EQ(form.compare(0, c.form.size(), c.form), 0);
    EXPECT_EQ(form.find(L'/'), std::wstring::npos);
    // Nothing of the path is lost on the way.
    const std::wstring tail = path.substr(path.size() - 40);
    EXPECT_EQ(form.substr(form.size() - 40), tail);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LongPathTest,
    testing::Values(LongPathCase{{"plain_at_the_folder_limit"}, L"C:\\", kPlainPathLimit, L"C:\\"},
                    LongPathCase{{"one_past_the_folder_limit"}, L"C:\\", kPlainPathLimit + 1, L"\\\\?\\C:\\"},
                    LongPathCase{{"max_path_less_one"}, L"C:\\", 259, L"\\\\?\\C:\\"},
                    LongPathCase{{"max_path"}, L"C:\\", 260, L"\\\\?\\C:\\"},
                    LongPathCase{{"max_path_and_one"}, L"C:\\", 261, L"\\\\?\\C:\\"},
                    LongPathCase{{"forward_slashes"}, L"C:/x/", 300, L"\\\\?\\C:\\x\\"},
                    LongPathCase{{"share"}, L"\\\\server\\share\\", 300, L"\\\\?\\UNC\\server\\share\\"},
                    LongPathCase{{"long_form_already"}, L"\\\\?\\C:\\", 300, L"\\\\?\\C:\\"},
                    LongPathCase{{"longest_long_form"}, L"C:\\", 32767 - 4, L"\\\\?\\C:\\"},
                    LongPathCase{{"past_the_longest_long_form"}, L"C:\\", 32767 - 3, L""},
                    LongPathCase{{"relative_short"}, L"pictures\\", 100, L"pictures\\"},
                    LongPathCase{{"relative"}, L"pictures\\", 300, L""},
                    LongPathCase{{"drive_relative"}, L"C:pictures\\", 300, L""},
                    LongPathCase{{"device"}, L"\\\\.\\C:\\", 300, L""}),
    [](const testing::TestParamInfo<LongPathCase>& info) { return std::string(info.param.what); });

TEST_F(ImportTest, PicturesGoIntoFoldersPastMaxPath) {
    // Relative to a folder of its own, as `pull DIR` mostly is: the long
    // form is made from the full path.
    ASSERT_TRUE(SetCurrentDirectoryW(folder.wstring().c_str()));
    const std::string deep = std::string(120, 'd') + "\\" + std::string(120, 'e') + "\\" + std::string(30, 'f');
    ASSERT_EQ(PrepareFolder(deep), "");
    ImportOptions options;
    options.verify = true;
    options.namePattern = std::string(100, 'g') + "/%Y/%n%e";
    CameraAccess access{&plugin, connection};
    PictureImport import(access, deep, options, &observer, false);
    const ImportReport report = import.Run({{1, pictures[0].name}, {2, pictures[1].name}});
    SetCurrentDirectoryW(fs::temp_directory_path().wstring().c_str());
    EXPECT_TRUE(report.AllDone()) << observer.failures;
    EXPECT_EQ(report.pictures.saved, 2);
    const fs::path saved = folder / deep / std::string(100, 'g') / "2001" / pictures[0].name;
    EXPECT_GT(saved.wstring().size(), 260u);
    EXPECT_EQ(fs::file_size(saved), pictures[0].image.size());
}

// The plan reads every record before the first download; the first
// picture's own steps take that record over instead of asking again.
TEST_F(ImportTest, TheFirstPicturesRecordIsReadOnce) {
    // Thumbnails that are BMPs by their header, so that they are saved.
    std::vector<TestPicture> taken = pictures;
    for (TestPicture& picture : taken) {
        const uint32_t size = static_cast<uint32_t>(picture.thumbnail.size());
        picture.thumbnail[0] = 'B';
        picture.thumbnail[1] = 'M';
        for (int i = 0; i < 4; ++i) picture.thumbnail[2 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    UsePictures(taken);
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    for (const bool thumbnails : {false, true}) {
        RemoveFolder();
        fs::create_directories(folder);
        ClearLog();
        ImportOptions options;
        options.thumbnails = thumbnails;
        const ImportReport report = Run(options);
        EXPECT_TRUE(report.AllDone()) << observer.failures;
        EXPECT_EQ(report.thumbnails.saved, thumbnails ? 2 : 0);
        // The second picture is asked for as often as before: once by the
        // plan, then by its own steps.
        const std::vector<std::string> log = Log();
        const auto asked = [&](size_t i) {
            return std::count(log.begin(), log.end(), Call("GetPictureInfo", {camera, handles[i]}, 0));
        };
        EXPECT_EQ(asked(0) + 1, asked(1)) << "thumbnails " << thumbnails;
        EXPECT_EQ(fs::file_size(folder / pictures[0].name), pictures[0].image.size());
        if (thumbnails) {
            EXPECT_EQ(fs::file_size(folder / (pictures[0].name + ".thumb.bmp")), pictures[0].thumbnail.size());
        }
    }
}

// Pictures of one camera name, each taken in the year given: with "%Y/%n%e"
// a year is a folder, and a year that comes back is a folder the run
// writes into again after another.
struct SameNameCase : Described {
    const char* pattern;
    std::vector<int> years;
    bool dryRun;
    bool planMisses;                 // the third picture's record cannot be read while the run is planned
    std::vector<std::string> files;  // what each picture gets, below the folder
};

class SameNameTest : public ImportTest, public testing::WithParamInterface<SameNameCase> {};

TEST_P(SameNameTest, EveryPictureGetsANameOfItsOwn) {
    const SameNameCase& c = GetParam();
    std::vector<TestPicture> taken;
    for (size_t i = 0; i < c.years.size(); ++i) {
        TestPicture picture = MakeTestPicture(static_cast<int>(i) + 1);
        picture.name = "IMG.JPG";
        picture.info.time.wYear = static_cast<WORD>(c.years[i]);
        picture.info.time.wHour = static_cast<WORD>(i);  // pictures of one year differ in time, as real ones do
        taken.push_back(picture);
    }
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    UsePictures(taken);
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    // The plan reads the records in order, one call each.
    if (c.planMisses) SimCam_FailCall(kOrdinalGetPictureInfo, 3, -1014);
    ImportOptions options;
    options.namePattern = c.pattern;
    options.dryRun = c.dryRun;
    CameraAccess access{&plugin, connection};
    PictureImport import(access, folder.string(), options, &observer, false);
    std::vector<PictureRef> refs;
    for (size_t i = 0; i < taken.size(); ++i) refs.push_back({static_cast<int>(i) + 1, taken[i].name});
    const ImportReport report = import.Run(refs);

    EXPECT_TRUE(report.AllDone()) << observer.failures;
    EXPECT_EQ(c.dryRun ? report.planned : report.pictures.saved, static_cast<int>(taken.size()));
    EXPECT_EQ(report.bytesPlanned, (taken.size() - (c.planMisses ? 1 : 0)) * taken[0].image.size());
    std::vector<std::string> files;
    for (const std::string& file : observer.files) files.push_back(file.substr(folder.string().size() + 1));
    EXPECT_EQ(files, c.files);
    for (size_t i = 0; i < c.files.size() && !c.dryRun; ++i)
        EXPECT_EQ(fs::file_size(folder / c.files[i]), taken[i].image.size()) << c.files[i];
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SameNameTest,
    testing::Values(
        SameNameCase{{"one_folder"}, "", {2001, 2002, 2001}, false, false, {"IMG.JPG", "IMG-2.JPG", "IMG-3.JPG"}},
        SameNameCase{{"dated_folders_in_turn"},
                     "%Y/%n%e",
                     {2001, 2001, 2002, 2002},
                     false,
                     false,
                     {"2001\\IMG.JPG", "2001\\IMG-2.JPG", "2002\\IMG.JPG", "2002\\IMG-2.JPG"}},
        SameNameCase{{"dated_folder_come_back_to"},
                     "%Y/%n%e",
                     {2001, 2002, 2001, 2002},
                     false,
                     false,
                     {"2001\\IMG.JPG", "2002\\IMG.JPG", "2001\\IMG-2.JPG", "2002\\IMG-2.JPG"}},
        SameNameCase{{"dated_folder_come_back_to_dry_run"},
                     "%Y/%n%e",
                     {2001, 2002, 2001, 2002},
                     true,
                     false,
                     {"2001\\IMG.JPG", "2002\\IMG.JPG", "2001\\IMG-2.JPG", "2002\\IMG-2.JPG"}},
        // The plan saw the year 2001 end with the first picture; the third
        // comes back to it all the same.
        SameNameCase{{"dated_folder_the_plan_did_not_foresee"},
                     "%Y/%n%e",
                     {2001, 2002, 2001},
                     false,
                     true,
                     {"2001\\IMG.JPG", "2002\\IMG.JPG", "2001\\IMG-2.JPG"}}),
    [](const testing::TestParamInfo<SameNameCase>& info) { return std::string(info.param.what); });

}  // namespace
