// The simulated camera serving a folder of the user's files
// (SimCam_LoadFolderW), driven through the simulator's import library with
// real files made here: names a camera could not hold, long names and case
// twins, subfolders, empty and damaged files, files that change after the
// folder was loaded, pictures too large for the process, and a folder of ten
// thousand files.
#include "simcam_fixture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "module_imports.h"
#include "text_encoding.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes TinyBmp(int32_t width, int32_t height) {
    const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t size = 54 + row * static_cast<uint32_t>(height);
    Bytes file(size, 0x80);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    header.bfSize = size;
    header.bfOffBits = 54;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::memcpy(file.data(), &header, sizeof header);
    std::memcpy(file.data() + sizeof header, &info, sizeof info);
    return file;
}

// Contents that differ from every other file's, so a picture served from the
// wrong file shows.
Bytes Numbered(unsigned number) {
    const std::string text = "picture " + std::to_string(number);
    return Bytes(text.begin(), text.end());
}

std::vector<std::wstring> TakeMessages() {
    std::vector<std::wstring> messages;
    wchar_t text[2048];
    for (int32_t length; (length = SimCam_TakeMessage(text, 2048)) > 0;) {
        if (length >= 2048) {
            ADD_FAILURE() << "a message of " << length << " characters";
            break;
        }
        messages.emplace_back(text, static_cast<size_t>(length));
    }
    return messages;
}

bool AnyMentions(const std::vector<std::wstring>& messages, const std::wstring& a, const std::wstring& b = L"") {
    return std::any_of(messages.begin(), messages.end(), [&](const std::wstring& message) {
        return message.find(a) != std::wstring::npos && message.find(b) != std::wstring::npos;
    });
}

class FolderCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimCam_Reset();
        camera = SimCam_CameraHandle();
        wchar_t temp[MAX_PATH];
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        // Wine gives process ids again from one session to the next, so a
        // folder left by a run that was killed may hold this name: the next
        // free number after it is taken instead, never the leftover itself.
        const std::wstring stem = std::wstring(temp) + L"folder_camera_" + std::to_wstring(GetCurrentProcessId()) +
                                  L"_" +
                                  common::WideFromAnsi(::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (int attempt = 0;; ++attempt) {
            root = attempt == 0 ? stem : stem + L"~" + std::to_wstring(attempt);
            if (CreateDirectoryW(root.c_str(), nullptr)) break;
            const DWORD error = GetLastError();
            ASSERT_TRUE(error == ERROR_ALREADY_EXISTS && attempt < 1000) << error;
        }
    }
    void TearDown() override {
        SimCam_Reset();
        // Files first, deepest folders first.
        for (auto file = files.rbegin(); file != files.rend(); ++file) DeleteFileW(Path(*file).c_str());
        for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
            RemoveDirectoryW(Path(*folder).c_str());
        RemoveDirectoryW(root.c_str());
    }

    std::wstring Path(const std::wstring& under) const { return L"\\\\?\\" + root + L"\\" + under; }

    void Folder(const std::wstring& under, DWORD attributes = 0) {
        ASSERT_TRUE(CreateDirectoryW(Path(under).c_str(), nullptr)) << GetLastError();
        if (attributes != 0) SetFileAttributesW(Path(under).c_str(), attributes);
        folders.push_back(under);
    }

    void Write(const std::wstring& under, const Bytes& bytes) {
        common::UniqueFileHandle file(
            CreateFileW(Path(under).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file) << GetLastError();
        DWORD written = 0;
        const BOOL wrote =
            bytes.empty() || WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        file.Reset();
        ASSERT_TRUE(wrote && written == bytes.size());
        if (std::find(files.begin(), files.end(), under) == files.end()) files.push_back(under);
    }

    // A file of `size` bytes that takes no room on the disk.
    void WriteSparse(const std::wstring& under, uint64_t size) {
        common::UniqueFileHandle file(
            CreateFileW(Path(under).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file) << GetLastError();
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(size);
        const bool sized = SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get());
        file.Reset();
        ASSERT_TRUE(sized) << GetLastError();
        files.push_back(under);
    }

    std::vector<PictureHandle> List() {
        int32_t count = -1;
        common::UniqueTaskMem<PictureHandle> array;
        EXPECT_EQ(ListPictures(camera, &count, array.Receive()), 0);
        return std::vector<PictureHandle>(array.Get(), array.Get() + std::max(count, 0));
    }

    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const PictureHandle handle : List()) {
            char name[52] = {};
            EXPECT_EQ(GetPictureName(camera, handle, name), 0);
            names.emplace_back(name);
        }
        return names;
    }

    int32_t Read(PictureHandle picture, int32_t selector, Block* block) {
        return ReadPictureData(camera, picture, selector, block->block.Receive(), &block->size);
    }

    std::wstring root;
    std::vector<std::wstring> files;
    std::vector<std::wstring> folders;
    CameraHandle camera = 0;
};

// Each folder's own files in name order, then its subfolders; every name as
// the code page holds it or a substitute, unique ignoring case, every
// picture the bytes of its own file. (Wine's own file names ignore case, so
// twins in one folder are made by the shell test of the host tool.)
TEST_F(FolderCameraTest, ServesEveryFileUnderItsNameOrASubstituteInFolderOrder) {
    ASSERT_EQ(GetACP(), 1252u) << "the names below are those of the Western code page";
    Folder(L"100CAMERA");
    Folder(L"100CAMERA\\deeper");
    Folder(L".thumbnails", FILE_ATTRIBUTE_HIDDEN);  // a dot folder is hidden under Wine anyway
    // In listing order: case-insensitive name order, ties case-sensitively.
    const struct {
        const wchar_t* file;
        const char* served;  // in code page 1252
        bool noted;          // a message says what it is served as
    } cases[] = {
        {L"Café 日本.jpeg", "Caf\xe9 __.jpeg", true},
        {L"Müller Straße.PNG",
         "M\xfcller Stra\xdf"
         "e.PNG",
         false},
        {L"photo.jpg", "photo.jpg", false},
        {L"with  spaces .tif", "with  spaces .tif", false},
        {L"Ελληνικά.bmp", "________.bmp", true},
        {L"日本の写真.jpg", "_____.jpg", true},
        {L"100CAMERA\\IMG_0001.tiff", "IMG_0001.tiff", false},
        {L"100CAMERA\\PHOTO.JPG", "PHOTO~2.JPG", true},  // one FAT name with photo.jpg
        {L"100CAMERA\\deeper\\last.bmp", "last.bmp", false},
    };
    unsigned number = 0;
    for (const auto& c : cases) Write(c.file, Numbered(++number));
    Write(L"notes.txt", Numbered(++number));
    Write(L".thumbnails\\cached.png", Numbered(++number));

    ASSERT_EQ(SimCam_LoadFolderW(root.c_str()), static_cast<int32_t>(std::size(cases)));
    const std::vector<std::wstring> messages = TakeMessages();
    EXPECT_TRUE(AnyMentions(messages, L".thumbnails", L"left out"));
    EXPECT_TRUE(AnyMentions(messages, L"notes.txt", L"left out: it is not an image file"));
    const std::vector<std::string> names = Names();
    const std::vector<PictureHandle> handles = List();
    ASSERT_EQ(names.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].served);
        EXPECT_EQ(names[i], cases[i].served);
        Block image;
        ASSERT_EQ(Read(handles[i], DATA_IMAGE, &image), 0);
        EXPECT_EQ(image.Copy(), Numbered(static_cast<unsigned>(i + 1)));
        EXPECT_EQ(AnyMentions(messages, cases[i].file, L"served as"), cases[i].noted);
    }
}

// Names longer than the listing's 51 characters, many alike, and a case
// twin: each served name fits, keeps its own extension, and no two are equal
// ignoring case; a name that fits and is unique is never the one renumbered.
TEST_F(FolderCameraTest, LongNamesAreCutToFitKeepingTheirExtensionAndStayUnique) {
    const std::wstring stem(60, L'x');
    const std::vector<std::wstring> fileNames = {
        stem + L"1.jpg",
        stem + L"2.jpg",
        stem + L"3.JPEG",
        stem + L"4.tiff",
        stem + L"5.png",
        std::wstring(47, L'x') + L".jpg",      // exactly 51: whole, though the cut names above start alike
        std::wstring(47, L'X') + L"~2.jpg",    // 53: cut, and must not take a cut name's place
        std::wstring(40, L'\x3b1') + L".bmp",  // Greek: cut and substituted
        L"short.jpg",
    };
    for (size_t i = 0; i < fileNames.size(); ++i) Write(fileNames[i], Numbered(static_cast<unsigned>(i)));
    ASSERT_EQ(SimCam_LoadFolderW(root.c_str()), static_cast<int32_t>(fileNames.size()));
    const std::vector<std::wstring> messages = TakeMessages();

    std::set<std::string> folded;
    std::vector<std::string> names = Names();
    const std::vector<PictureHandle> handles = List();
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        SCOPED_TRACE(name);
        EXPECT_LE(name.size(), 51u);
        std::string upper = name;
        CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
        EXPECT_TRUE(folded.insert(upper).second) << "served twice ignoring case";
        // Which file it is, from its bytes; its extension must be that file's.
        Block image;
        ASSERT_EQ(Read(handles[i], DATA_IMAGE, &image), 0);
        const Bytes bytes = image.Copy();
        const std::string contents(bytes.begin(), bytes.end());
        const unsigned file = static_cast<unsigned>(std::stoul(contents.substr(contents.find(' ') + 1)));
        ASSERT_LT(file, fileNames.size());
        const std::wstring& original = fileNames[file];
        const std::wstring extension = original.substr(original.rfind(L'.'));
        EXPECT_EQ(common::WideFromAnsi(name.substr(name.rfind('.'))), extension);
        const bool fits = original.size() <= 51 && original.find(L'\x3b1') == std::wstring::npos;
        EXPECT_EQ(common::WideFromAnsi(name) == original, fits);
        EXPECT_EQ(AnyMentions(messages, original, L"served as"), !fits);
    }
}

// An empty file and one that is no image are pictures all the same: listed,
// sized, and downloaded byte for byte; they have no thumbnail, and a message
// says why. A real image has its thumbnail and its pixel size (read from its
// header before the thumbnail is made).
TEST_F(FolderCameraTest, EmptyAndDamagedFilesDownloadWholeButHaveNoThumbnail) {
    // A real camera JPEG (header segments before its frame): the sample
    // camera's first picture, 640 by 480.
    Block sample;
    ASSERT_EQ(Read(List().at(0), DATA_IMAGE, &sample), 0);
    const struct {
        const wchar_t* file;
        Bytes bytes;
        bool thumbnail;
        uint32_t width, height;
        const wchar_t* why;
    } cases[] = {
        {L"a-empty.jpg", {}, false, 0, 0, L"empty"},
        {L"b-damaged.jpg",
         {0xFF, 0xD8, 0xFF, 'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'},
         false,
         0,
         0,
         L"cannot be decoded"},
        {L"c-text.png", Numbered(7), false, 0, 0, L"cannot be decoded"},
        {L"d-real.bmp", TinyBmp(4, 3), true, 4, 3, nullptr},
        {L"e-camera.jpg", sample.Copy(), true, 640, 480, nullptr},
    };
    for (const auto& c : cases) Write(c.file, c.bytes);
    ASSERT_EQ(SimCam_LoadFolderW(root.c_str()), static_cast<int32_t>(std::size(cases)));
    TakeMessages();
    const std::vector<PictureHandle> handles = List();
    ASSERT_EQ(handles.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.file)));
        CameraPictureInfo info{};
        ASSERT_EQ(GetPictureInfo(camera, handles[i], &info), 0);
        EXPECT_EQ(info.size, c.bytes.size());
        EXPECT_EQ(info.attrWord1, c.width);
        EXPECT_EQ(info.attrWord2, c.height);
        Block image;
        ASSERT_EQ(Read(handles[i], DATA_IMAGE, &image), 0);
        EXPECT_EQ(image.Copy(), c.bytes);
        Block thumbnail;
        const int32_t read = Read(handles[i], DATA_THUMBNAIL, &thumbnail);
        const std::vector<std::wstring> messages = TakeMessages();
        if (c.thumbnail) {
            EXPECT_EQ(read, 0);
            ASSERT_GE(thumbnail.size, 2u);
            EXPECT_EQ(std::memcmp(thumbnail.data(), "BM", 2), 0);
            EXPECT_TRUE(messages.empty());
        } else {
            EXPECT_EQ(read, kImageNotProcessed);
            EXPECT_EQ(thumbnail.data(), nullptr);
            EXPECT_TRUE(AnyMentions(messages, c.file, c.why)) << testing::PrintToString(messages);
        }
    }
}

// A JPEG's segments before its image, each marker with `fill` 0xFF fill
// bytes before it (which the format allows), and the rest as it was.
Bytes WithFillBytes(const Bytes& jpeg, size_t fill) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        out.insert(out.end(), fill, 0xFF);
        const size_t length = jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA ? (jpeg[at + 2] << 8 | jpeg[at + 3]) + 2u : 0;
        if (length == 0) break;
        out.insert(out.end(), jpeg.begin() + static_cast<ptrdiff_t>(at),
                   jpeg.begin() + static_cast<ptrdiff_t>(at + length));
        at += length;
    }
    out.insert(out.end(), jpeg.begin() + static_cast<ptrdiff_t>(at), jpeg.end());
    return out;
}

// A JPEG with `segments` comment segments of four bytes each before the rest.
Bytes WithSmallSegments(const Bytes& jpeg, size_t segments) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    for (size_t i = 0; i < segments; ++i) out.insert(out.end(), {0xFF, 0xFE, 0x00, 0x02});
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

std::atomic<unsigned> g_fileReads{0};
decltype(&ReadFile) g_readFile = nullptr;

BOOL WINAPI CountedReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read, OVERLAPPED* overlapped) {
    ++g_fileReads;
    return g_readFile(file, buffer, size, read, overlapped);
}

// The pixel size of a JPEG comes from its frame header, found past fill
// bytes, with the header read a few kilobytes at a time: twenty thousand
// four-byte segments (80 KB) take a few dozen reads of the file, not one
// each.
TEST_F(FolderCameraTest, AJpegFrameHeaderIsFoundPastFillBytesInFewReads) {
    Block sample;
    ASSERT_EQ(Read(List().at(0), DATA_IMAGE, &sample), 0);
    const struct {
        const wchar_t* file;
        Bytes bytes;
        unsigned mostReads;
    } cases[] = {
        {L"a-fill-one.jpg", WithFillBytes(sample.Copy(), 1), 16},
        {L"b-fill-seven.jpg", WithFillBytes(sample.Copy(), 7), 16},
        {L"c-small-segments.jpg", WithSmallSegments(sample.Copy(), 20000), 64},
    };
    for (const auto& c : cases) Write(c.file, c.bytes);
    ASSERT_NE(cases[0].bytes, sample.Copy());
    HMODULE library = GetModuleHandleW(L"DIGITACAM.dll");
    ASSERT_NE(library, nullptr);
    g_readFile = reinterpret_cast<decltype(&ReadFile)>(
        PatchImport(library, "KERNEL32.dll", "ReadFile", reinterpret_cast<void*>(&CountedReadFile)));
    ASSERT_NE(g_readFile, nullptr);
    ASSERT_EQ(SimCam_LoadFolderW(root.c_str()), static_cast<int32_t>(std::size(cases)));
    TakeMessages();
    const std::vector<PictureHandle> handles = List();
    ASSERT_EQ(handles.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(cases[i].file)));
        g_fileReads = 0;
        CameraPictureInfo info{};
        ASSERT_EQ(GetPictureInfo(camera, handles[i], &info), 0);
        EXPECT_EQ(info.attrWord1, 640u);
        EXPECT_EQ(info.attrWord2, 480u);
        EXPECT_LE(g_fileReads.load(), cases[i].mostReads);
    }
    PatchImport(library, "KERNEL32.dll", "ReadFile", reinterpret_cast<void*>(g_readFile));
}

// Only names, sizes and times are read when the folder is loaded: a file
// that goes or changes afterwards fails its own read, with a message naming
// it, and the others are served as before.
TEST_F(FolderCameraTest, FilesAreReadWhenAskedForAndAFileChangedSinceFailsAlone) {
    Write(L"a.jpg", Numbered(1));
    Write(L"b.jpg", Numbered(2));
    Write(L"c.jpg", Numbered(3));
    ASSERT_EQ(SimCam_LoadFolderW(root.c_str()), 3);
    const std::vector<PictureHandle> handles = List();
    ASSERT_TRUE(DeleteFileW(Path(L"a.jpg").c_str()));
    Write(L"b.jpg", Numbered(2000));  // one byte longer
    Write(L"c.jpg", Numbered(4));     // same size, new bytes: served as they are now

    const struct {
        const wchar_t* file;
        int32_t result;
        Bytes bytes;
        const wchar_t* why;
    } cases[] = {
        {L"a.jpg", kGeneralFailure, {}, L"cannot open"},
        {L"b.jpg", kGeneralFailure, {}, L"changed"},
        {L"c.jpg", 0, Numbered(4), nullptr},
    };
    TakeMessages();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Block image;
        EXPECT_EQ(Read(handles[i], DATA_IMAGE, &image), cases[i].result);
        EXPECT_EQ(image.Copy(), cases[i].bytes);
        const std::vector<std::wstring> messages = TakeMessages();
        EXPECT_EQ(messages.empty(), cases[i].why == nullptr);
        if (cases[i].why != nullptr) {
            EXPECT_TRUE(AnyMentions(messages, cases[i].file, cases[i].why));
        }
    }
    EXPECT_EQ(SimCam_PictureCount(), 3);
}

// A picture larger than the process can take into memory fails its own read
// with a message that names it and its size; one larger than a camera's
// 32-bit size is left out with a message; the folder and the other pictures
// are served.
TEST_F(FolderCameraTest, APictureTooLargeForTheProcessFailsAloneWithAMessage) {
    WriteSparse(L"big.jpg", 0xFFFFFFF0ull);
    WriteSparse(L"huge.jpg", 0x100000000ull);
    Write(L"small.jpg", Numbered(1));
    ASSERT_EQ(SimCam_LoadFolderW(root.c_str()), 2);
    EXPECT_TRUE(AnyMentions(TakeMessages(), L"huge.jpg", L"left out"));
    const std::vector<PictureHandle> handles = List();
    ASSERT_EQ(handles.size(), 2u);

    Block big;
    EXPECT_EQ(Read(handles[0], DATA_IMAGE, &big), kNoMemory);
    EXPECT_EQ(big.data(), nullptr);
    EXPECT_TRUE(AnyMentions(TakeMessages(), L"big.jpg", L"4294967280 bytes"));
    Block small;
    ASSERT_EQ(Read(handles[1], DATA_IMAGE, &small), 0);
    EXPECT_EQ(small.Copy(), Numbered(1));
}

// Ten thousand small files in twenty folders (Wine looks through a whole
// folder for a case-insensitive twin of every new file, so one folder of ten
// thousand would take minutes to make): all served, names unique, each
// picture its own file's bytes. How long a listing takes, and the tool's
// memory, are measured by scripts/bench-camera-dir.sh, not judged here.
TEST_F(FolderCameraTest, TenThousandFilesAreAllServed) {
    constexpr unsigned kFiles = 10000;
    constexpr unsigned kFolders = 20;
    for (unsigned f = 0; f < kFolders; ++f) Folder(std::to_wstring(100 + f));
    for (unsigned i = 0; i < kFiles; ++i) {
        Write(std::to_wstring(100 + i % kFolders) + L"\\IMG_" + std::to_wstring(i / kFolders) + L".JPG", Numbered(i));
    }
    ASSERT_EQ(SimCam_LoadFolderW(root.c_str()), static_cast<int32_t>(kFiles));
    TakeMessages();
    const std::vector<std::string> names = Names();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), kFiles);
    const std::vector<PictureHandle> handles = List();
    std::set<Bytes> contents;
    for (const PictureHandle handle : handles) {
        Block image;
        ASSERT_EQ(Read(handle, DATA_IMAGE, &image), 0);
        contents.insert(image.Copy());
    }
    EXPECT_EQ(contents.size(), kFiles);
}

// A folder that cannot be served leaves the camera as it was, and a message
// says which folder and why.
TEST_F(FolderCameraTest, AFolderThatCannotBeReadKeepsThePicturesAndSaysWhy) {
    Write(L"file.jpg", Numbered(1));
    const std::wstring missing = root + L"\\missing";
    const std::wstring file = root + L"\\file.jpg";
    const struct {
        const wchar_t* folder;
        const wchar_t* why;
    } cases[] = {
        {missing.c_str(), L"no such folder"},
        {file.c_str(), L"is a file, not a folder"},
        {L"", L"no folder"},
        {nullptr, L"no folder"},
    };
    const int32_t before = SimCam_PictureCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.why)));
        EXPECT_EQ(SimCam_LoadFolderW(c.folder), -1);
        EXPECT_TRUE(AnyMentions(TakeMessages(), c.why, c.folder != nullptr ? c.folder : L""));
        EXPECT_EQ(SimCam_PictureCount(), before);
    }
}

// A message that does not fit the buffer stays until one that fits asks.
TEST_F(FolderCameraTest, AMessageThatDoesNotFitStaysForALargerBuffer) {
    const std::wstring missing = root + L"\\missing";
    ASSERT_EQ(SimCam_LoadFolderW(missing.c_str()), -1);
    wchar_t small[8] = L"unused";
    const int32_t length = SimCam_TakeMessage(small, 8);
    ASSERT_GT(length, 8);
    EXPECT_STREQ(small, L"unused");
    std::vector<wchar_t> large(static_cast<size_t>(length) + 1);
    EXPECT_EQ(SimCam_TakeMessage(large.data(), length + 1), length);
    EXPECT_NE(std::wstring(large.data()).find(missing), std::wstring::npos);
    EXPECT_EQ(SimCam_TakeMessage(large.data(), length + 1), 0);
}

}  // namespace
