/*
 * Judges in two stages whether a file already holds a picture. ExamineInPlace goes by the listing
 * entry alone and opens nothing; where it can answer only kSameSize, FileHolds can settle the
 * matter by comparing the bytes chunk by chunk.
 */
#include "files_in_place.h"

#include <algorithm>
#include <cstring>

#include "file_time.h"
#include "folder_listing.h"
#include "system_errors.h"
#include "system_paths.h"
#include "text_encoding.h"
#include "unique_owner.h"

namespace {
// A multiple of every sector size, as unbuffered reads need.
constexpr DWORD kReadChunk = DWORD{1} << 20;

HANDLE OpenForReading(const std::wstring& path, DWORD flags) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags,
                       nullptr);
}
}  // namespace

// The time counts only once the sizes agree, and a null `fileTime` can give kSameSize at best.
InPlace ExamineInPlace(const ListedEntry* found, uint64_t size, const FILETIME* fileTime) {
    if (found == nullptr) return InPlace::kFree;
    if (found->attributes & FILE_ATTRIBUTE_DIRECTORY) return InPlace::kFolder;
    if (found->size != size) return InPlace::kOther;
    if (fileTime != nullptr && WithinSeconds(found->lastWrite, *fileTime, 2)) return InPlace::kSamePicture;
    return InPlace::kSameSize;
}

bool FileHolds(const std::string& path, const char* data, size_t size, std::string* why,
               common::UniqueVirtualMemory* block) {
    const std::wstring wide = SystemPath(path);
    common::UniqueFileHandle file(OpenForReading(wide, FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN));
    // Second try for a file system that refuses unbuffered access.
    if (!file) file.Reset(OpenForReading(wide, FILE_FLAG_SEQUENTIAL_SCAN));
    common::UniqueVirtualMemory own;
    common::UniqueVirtualMemory& buffer = block != nullptr ? *block : own;
    // VirtualAlloc returns page-aligned memory, as unbuffered reads need. A block passed in
    // already filled must hold at least kReadChunk bytes.
    if (!buffer) buffer.Reset(VirtualAlloc(nullptr, kReadChunk, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!file || !buffer) {
        if (why != nullptr) *why = "cannot read " + path + " back: " + FileErrorCause(GetLastError(), path);
        return false;
    }
    size_t at = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer.Get(), kReadChunk, &got, nullptr)) {
            if (why != nullptr) *why = "cannot read " + path + " back: " + FileErrorCause(GetLastError(), path);
            return false;
        }
        if (got == 0) return at == size;
        // The length test comes first so that memcmp stays inside `data`: with `size` 1,500,000,
        // 451,424 bytes remain after one full chunk, and a read of 451,425 ends here. Differing
        // content leaves `why` untouched, unlike a read failure.
        if (got > size - at || std::memcmp(buffer.Get(), data + at, got) != 0) return false;
        at += got;
    }
}
