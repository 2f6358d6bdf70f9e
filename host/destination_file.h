// A file of the user's, written only whole: a temporary beside it ("NAME.part")
// is created before any picture data is read, so a destination that cannot be
// written is found out first; the data goes there and is renamed onto the name
// only when all of it is on disk. Whatever stops the write (an error, Ctrl+C,
// a return on any path) removes the temporary; one left by a run that was
// ended outright is removed by the next run that writes the same file.
#pragma once

#include <windows.h>

#include <string>

#include "unique_owner.h"

class DestinationFile {
public:
    enum class Outcome {
        kDone,
        kExists,       // the file is there and is not to be replaced (it may be another run's)
        kFailed,       // `why` says what and why
        kInterrupted,  // Ctrl+C; nothing left behind
    };

    explicit DestinationFile(std::string path) : path_(std::move(path)) {}
    ~DestinationFile();
    DestinationFile(const DestinationFile&) = delete;
    DestinationFile& operator=(const DestinationFile&) = delete;

    // Checks that the name is a file (not a folder) in an existing folder the
    // tool may write, and creates the temporary.
    Outcome Prepare(bool replace, std::string* why);
    Outcome Write(const void* data, size_t size, std::string* why);
    // On disk, closed and renamed. kExists when, without `replace`, another
    // run made the file meanwhile: that one stays.
    Outcome Commit(std::string* why);

    const std::string& Path() const { return path_; }

private:
    void Discard();
    std::string path_;
    std::wstring temporary_;
    common::UniqueFileHandle file_;
    bool replace_ = false;
};

// Whether anything (file or folder) has the name.
bool PathExists(const std::string& path);
