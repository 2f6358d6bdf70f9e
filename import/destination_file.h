// A file of the user's, written only whole: its temporary, in the run's
// folder of temporaries in the destination or else beside it
// (temporary_names.h), is created before any picture data is read, so a
// destination that cannot be written is found out first; the data goes
// there and is renamed onto the name only when all of it is flushed to disk.
// Whatever stops the write (an error, a stop request, a return on any path)
// removes the temporary. Prepare runs on the run's thread; Write and Commit
// may run on a writer thread (file_writer.h), one thread at a time for a file.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "unique_owner.h"

class FolderListing;
class TemporaryNames;

class DestinationFile {
public:
    enum class Outcome {
        kDone,
        kExists,       // the file is there and is not to be replaced (it may be another run's)
        kFailed,       // `why` says what and why; Error() gives the system's code
        kInterrupted,  // stopped; nothing left behind
    };

    // `temporaries` names the temporary; `stopRequested` (may be empty) is
    // asked between the chunks of a long write; `listing` (may be null: the
    // system is asked) tells what has the name, read once for its folder.
    DestinationFile(std::string path, TemporaryNames* temporaries, std::function<bool()> stopRequested = {},
                    FolderListing* listing = nullptr);
    ~DestinationFile();
    DestinationFile(const DestinationFile&) = delete;
    DestinationFile& operator=(const DestinationFile&) = delete;

    // Checks that the name is a file (not a folder) in an existing folder the
    // tool may write, and creates the temporary.
    Outcome Prepare(bool replace, std::string* why);
    Outcome Write(const void* data, size_t size, std::string* why);
    // The modification time the file gets (UTC); without it the system's.
    void SetTime(const FILETIME& time) {
        time_ = time;
        hasTime_ = true;
    }
    // Flushed, given its time, renamed and closed. kExists when, without
    // `replace`, another run made the file meanwhile: that one stays, and so
    // does the temporary, for Retarget and Commit again or Discard.
    Outcome Commit(std::string* why);
    // Commit in two steps, for writers that flush several files at once and
    // rename them in turn: the data to disk, then the time, the name and
    // the close (Publish answers as Commit does).
    Outcome Flush(std::string* why);
    Outcome Publish(std::string* why);
    // Another name for the file, before Commit.
    void Retarget(std::string path) { path_ = std::move(path); }
    // Drops what was written (the temporary goes; nothing is renamed).
    void Discard();

    const std::string& Path() const { return path_; }
    // The system's code for the last kFailed, 0 for a fault the importer
    // found itself (a name, a folder in the way).
    DWORD Error() const { return error_; }
    // Whether the last kFailed came from creating the temporary (a new file).
    bool FailedCreating() const { return failedCreating_; }

private:
    Outcome Fail(DWORD code, std::string* why);
    DWORD CopyBeside();
    DWORD Rename(const std::wstring& to);
    std::string path_;
    TemporaryNames* temporaries_;
    FolderListing* listing_;
    std::function<bool()> stopRequested_;
    std::wstring temporary_;
    common::UniqueFileHandle file_;
    bool replace_ = false;
    DWORD error_ = 0;
    bool failedCreating_ = false;
    FILETIME time_ = {};
    bool hasTime_ = false;
};

// Whether anything (file or folder) has the name.
bool PathExists(const std::string& path);

// The size the file system holds for `path` (UTF-8), or -1.
long long FileSize(const std::string& path);

// What `path` (UTF-8) ends in a separator or a drive after: "DIR\" of
// "DIR\x.jpg", "q:" of "q:x.jpg", "" of "x.jpg".
std::string FolderPrefix(const std::string& path);
