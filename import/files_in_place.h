// Whether a file already under a picture's name is that picture: the rule
// that lets a pull run again and again without saving anything twice, and
// saves a different picture under a taken name as "NAME-2.JPG" instead of
// skipping it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "unique_owner.h"

enum class InPlace {
    kFree,         // nothing has the name
    kSamePicture,  // the picture's size, and its camera time within 2 s
    kSameSize,     // the size, but not the time: the bytes tell (older files carry the download time)
    kOther,        // another file
    kFolder,       // a folder has the name
};

struct ListedEntry;

// `found` what the folder's listing holds under the name (folder_listing.h),
// null for nothing; `fileTime` the picture's file time (file_time.h), null
// when it has none.
InPlace ExamineInPlace(const ListedEntry* found, uint64_t size, const FILETIME* fileTime);

// Whether the file at `path` (UTF-8) holds exactly the `size` bytes at
// `data`, read through a handle of its own (unbuffered where the system
// allows, so the bytes come from the disk rather than the cache the write
// went through). On a read failure false, with `why` set when given.
// `block` (may be null) is the page-aligned block the reads go into, made on
// first use and kept by the caller for the next file, so that reading back
// every picture of a run maps one block, not one a picture.
bool FileHolds(const std::string& path, const char* data, size_t size, std::string* why = nullptr,
               common::UniqueVirtualMemory* block = nullptr);
