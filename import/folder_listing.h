// What a destination folder held when the run first looked: read once per
// folder and run (FindFirstFileW), not once per file, since a name that does
// not exist costs the system (and Wine above all) a read of the whole folder.
// The listing only answers "is this name there, and what is it"; a name
// someone else takes after the read is still refused by the final rename,
// which replaces nothing without --force.
//
// A listing holds what the user's folder held before the run: its memory is
// the size of that folder, whatever the run adds to it, since the run's own
// files are never put in (the run's names are in unique_names.h, and go
// with the folder). A folder's listing goes (Forget) once the run will
// write no more into it; a folder asked for again after that is read again,
// and then holds the run's files as well.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

struct ListedEntry {
    DWORD attributes = 0;
    uint64_t size = 0;
    FILETIME lastWrite = {};
};

class FolderListing {
public:
    // What has the name `path` (UTF-8), null when nothing had it; the folder
    // is read the first time one of its names is asked for.
    const ListedEntry* Find(const std::string& path);
    // Lets go of the listing of the folder `prefix` (FolderPrefix of a path
    // in it).
    void Forget(const std::string& prefix);

private:
    using Entries = std::unordered_map<std::wstring, ListedEntry>;
    const Entries& Folder(const std::string& prefix);
    std::map<std::wstring, Entries> folders_;
};
