/*
 * Turns a Windows error code into a phrase for callers to append to their own message, grouping
 * codes that come to one cause for the user and naming the path's folder, cut from its text alone,
 * where the folder matters.
 */
#include "system_errors.h"

#include "system_error_text.h"

namespace {
std::string FolderOf(const std::string& path) {
    const std::string::size_type slash = path.find_last_of("\\/");
    // "q:x.jpg" is x.jpg in drive q:'s current folder.
    if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string(".");
    // A slash in first place is the root itself and is kept: "\a.jpg" gives "\", while
    // "pics\a.jpg" gives "pics".
    return path.substr(0, slash == 0 ? 1 : slash);
}
}  // namespace

std::string FileErrorCause(DWORD code, const std::string& path) {
    switch (code) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "the disk is full";
        case ERROR_PATH_NOT_FOUND:
        case ERROR_FILE_NOT_FOUND:
            // Both codes are put down to the folder; when `path` is itself a folder to be made,
            // the one named is its parent.
            return "the folder " + FolderOf(path) + " does not exist";
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return "access denied (the folder " + FolderOf(path) + " is read-only or not writable by you)";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return "the file is in use by another program";
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
            return "the name is not valid for a file (Windows does not allow < > : \" / \\ | ? * in names)";
        case ERROR_FILENAME_EXCED_RANGE:
            return "the name is too long (a file name has at most 255 characters)";
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return "a file of that name exists";
        case ERROR_NOT_READY:
            return "the drive is not ready";
        default:
            return common::SystemErrorText(code);
    }
}
