#include "folder_pictures.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "picture_info.h"
#include "thumbnail.h"

namespace simcam {

namespace {

bool IsImageFileName(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr) {
        return false;
    }
    static const char* const kExtensions[] = {".jpg", ".jpeg", ".png", ".bmp", ".tif", ".tiff"};
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [dot](const char* extension) { return _stricmp(dot, extension) == 0; });
}

bool NameOrder(const std::string& a, const std::string& b) {
    const int folded = _stricmp(a.c_str(), b.c_str());
    return folded != 0 ? folded < 0 : a < b;
}

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) noexcept : handle_(handle) {}
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const noexcept { return handle_; }

private:
    HANDLE handle_;
};

class FindHandle {
public:
    explicit FindHandle(HANDLE handle) noexcept : handle_(handle) {}
    ~FindHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            FindClose(handle_);
        }
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    HANDLE get() const noexcept { return handle_; }

private:
    HANDLE handle_;
};

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size{};
    if (file.get() == INVALID_HANDLE_VALUE || !GetFileSizeEx(file.get(), &size) || size.QuadPart > 0xFFFFFFFFLL) {
        return false;
    }
    bytes->resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < bytes->size()) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes->size() - done, 1u << 24));
        DWORD read = 0;
        if (!ReadFile(file.get(), bytes->data() + done, want, &read, nullptr) || read == 0) {
            return false;
        }
        done += read;
    }
    return true;
}

SYSTEMTIME LocalTimeOf(const FILETIME& written) {
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    if (!FileTimeToSystemTime(&written, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        return SYSTEMTIME{};
    }
    return local;
}

}  // namespace

bool ReadFolderPictures(const char* folder, std::vector<Picture>* pictures) {
    if (folder == nullptr || *folder == '\0') {
        return false;
    }
    std::string prefix = folder;
    if (prefix.back() != '\\' && prefix.back() != '/') {
        prefix += '\\';
    }
    WIN32_FIND_DATAA found{};
    FindHandle search(FindFirstFileA((prefix + '*').c_str(), &found));
    if (search.get() == INVALID_HANDLE_VALUE) {
        return false;
    }
    struct Entry {
        std::string name;
        FILETIME written;
    };
    std::vector<Entry> entries;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsImageFileName(found.cFileName)) {
            entries.push_back({found.cFileName, found.ftLastWriteTime});
        }
    } while (FindNextFileA(search.get(), &found));
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return NameOrder(a.name, b.name); });

    pictures->clear();
    for (const Entry& entry : entries) {
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(prefix + entry.name, &bytes)) {
            continue;
        }
        Thumbnail thumbnail = ThumbnailOfImageFile(bytes.data(), bytes.size());
        Picture picture;
        picture.name = entry.name;
        picture.info = MakePictureInfo(static_cast<uint32_t>(bytes.size()), LocalTimeOf(entry.written),
                                       thumbnail.imageWidth, thumbnail.imageHeight);
        picture.image = PictureBytes::Shared(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
        picture.thumbnail =
            PictureBytes::Shared(std::make_shared<const std::vector<uint8_t>>(std::move(thumbnail.bmp)));
        pictures->push_back(std::move(picture));
    }
    return true;
}

}  // namespace simcam
