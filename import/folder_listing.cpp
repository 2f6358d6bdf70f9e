/*
 * Answers lookups by path from folder contents kept in memory. Find splits off the folder's
 * prefix, and Folder reads that directory on the first request and serves later ones from the map
 * until Forget. Stored and looked-up names both go through NameKey, so they match only while both
 * sides use it.
 */
#include "folder_listing.h"

#include "destination_file.h"
#include "system_paths.h"
#include "text_encoding.h"
#include "unique_names.h"
#include "unique_owner.h"

const FolderListing::Entries& FolderListing::Folder(const std::string& prefix) {
    const std::wstring key = NameKey(prefix);
    const auto known = folders_.find(key);
    if (known != folders_.end()) return known->second;
    // Made before the search, so a missing folder is remembered as empty too.
    Entries& entries = folders_[key];
    WIN32_FIND_DATAW found = {};
    // The prefix ends in a separator or a drive ("DIR\", "q:"), as FolderPrefix gives it.
    const std::wstring pattern = SystemPath(prefix + "*");
    // A folder that is not there (yet) holds nothing.
    const common::UniqueFindHandle search(FindFirstFileW(pattern.c_str(), &found));
    if (!search) return entries;
    do {
        ListedEntry entry;
        entry.attributes = found.dwFileAttributes;
        entry.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        entry.lastWrite = found.ftLastWriteTime;
        entries[NameKey(common::Utf8FromWide(found.cFileName))] = entry;
    } while (FindNextFileW(search.Get(), &found));
    return entries;
}

const ListedEntry* FolderListing::Find(const std::string& path) {
    const std::string prefix = FolderPrefix(path);
    const Entries& entries = Folder(prefix);
    const auto entry = entries.find(NameKey(path.substr(prefix.size())));
    // The pointer leads into the map: it survives reads of other folders, but not Forget of this
    // one.
    return entry == entries.end() ? nullptr : &entry->second;
}

void FolderListing::Forget(const std::string& prefix) { folders_.erase(NameKey(prefix)); }
