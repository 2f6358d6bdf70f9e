#include "destination_file.h"

#include <algorithm>

#include "file_names.h"
#include "folder_listing.h"
#include "system_errors.h"
#include "system_paths.h"
#include "temporary_names.h"
#include "text_encoding.h"

namespace {
// Small enough that a stop during a write of hundreds of megabytes is seen
// at once, large enough to cost nothing.
constexpr size_t kWriteChunk = size_t{4} << 20;
// Temporaries another run holds under the drawn name before one is free.
constexpr int kTemporaryTries = 64;

// The temporary stays open, shared with nothing but its own rename, from its
// creation until it carries the file's name: no other run ever sees it
// closed under its temporary name and takes it for a leftover.
HANDLE CreateNew(const std::wstring& name) {
    return CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}
}  // namespace

bool PathExists(const std::string& path) {
    return GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &data)) return -1;
    return static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

std::string FolderPrefix(const std::string& path) {
    const std::string::size_type slash = path.find_last_of("\\/");
    if (slash != std::string::npos) return path.substr(0, slash + 1);
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string();
}

DestinationFile::DestinationFile(std::string path, TemporaryNames* temporaries, std::function<bool()> stopRequested,
                                 FolderListing* listing)
    : path_(std::move(path)), temporaries_(temporaries), listing_(listing), stopRequested_(std::move(stopRequested)) {}

DestinationFile::~DestinationFile() { Discard(); }

void DestinationFile::Discard() {
    file_.Reset();
    if (!temporary_.empty()) {
        DeleteFileW(temporary_.c_str());
        temporary_.clear();
    }
}

DestinationFile::Outcome DestinationFile::Fail(DWORD code, std::string* why) {
    Discard();
    error_ = code;
    *why = "cannot write " + path_ + ": " + FileErrorCause(code, path_);
    return Outcome::kFailed;
}

DestinationFile::Outcome DestinationFile::Prepare(bool replace, std::string* why) {
    replace_ = replace;
    error_ = 0;
    failedCreating_ = false;
    // The name is checked here, not left to the system: Wine takes names
    // Windows refuses or changes, and a name too long reaches Wine as a
    // missing folder.
    const std::string fault = FileNameFault(LastPathPart(path_));
    if (!fault.empty()) {
        *why = path_.empty() ? fault : "cannot write " + path_ + ": " + fault;
        return Outcome::kFailed;
    }
    std::string tooLong;
    const std::wstring wide = SystemPath(path_, &tooLong);
    if (!tooLong.empty()) {
        *why = "cannot write " + path_ + ": " + tooLong;
        return Outcome::kFailed;
    }
    const ListedEntry* listed = listing_ != nullptr ? listing_->Find(path_) : nullptr;
    const DWORD attributes = listing_ != nullptr ? (listed != nullptr ? listed->attributes : INVALID_FILE_ATTRIBUTES)
                                                 : GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            *why = "cannot write " + path_ + ": it is a folder; name a file";
            return Outcome::kFailed;
        }
        if (!replace) {
            *why = path_ + " exists; use --force to replace it";
            return Outcome::kExists;
        }
    }
    const std::string prefix = FolderPrefix(path_);
    for (int tries = 0; tries < kTemporaryTries && !file_; ++tries) {
        temporary_ = SystemPath(prefix + temporaries_->Next(prefix));
        file_.Reset(CreateNew(temporary_));
        if (!file_ && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (!file_) {
        const DWORD code = GetLastError();
        temporary_.clear();
        failedCreating_ = true;
        return Fail(code, why);
    }
    return Outcome::kDone;
}

DestinationFile::Outcome DestinationFile::Write(const void* data, size_t size, std::string* why) {
    const auto* bytes = static_cast<const char*>(data);
    size_t written = 0;
    bool silentShortWrite = false;
    while (written < size) {
        if (stopRequested_ && stopRequested_()) {
            Discard();
            return Outcome::kInterrupted;
        }
        const DWORD chunk = static_cast<DWORD>(std::min(size - written, kWriteChunk));
        DWORD done = 0;
        if (!WriteFile(file_.Get(), bytes + written, chunk, &done, nullptr)) return Fail(GetLastError(), why);
        written += done;
        if (done != 0) {
            silentShortWrite = false;
            continue;
        }
        // A write that takes nothing and reports no error: asking again
        // makes the system name its cause; twice in a row it has none.
        if (silentShortWrite) {
            Discard();
            *why = "cannot write " + path_ + ": the system took " + std::to_string(written) + " of " +
                   std::to_string(size) + " bytes and named no cause";
            return Outcome::kFailed;
        }
        silentShortWrite = true;
    }
    return Outcome::kDone;
}

DestinationFile::Outcome DestinationFile::Commit(std::string* why) {
    if (stopRequested_ && stopRequested_()) {
        Discard();
        return Outcome::kInterrupted;
    }
    if (!FlushFileBuffers(file_.Get())) return Fail(GetLastError(), why);
    if (hasTime_ && !SetFileTime(file_.Get(), nullptr, nullptr, &time_)) return Fail(GetLastError(), why);
    // Renamed while still open, so that no other run ever sees it closed
    // under its temporary name (and takes it for a leftover).
    const std::wstring wide = SystemPath(path_);
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace_ ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(temporary_.c_str(), wide.c_str(), flags)) {
        const DWORD code = GetLastError();
        if (!replace_ && PathExists(path_)) {
            *why = path_ + " exists; use --force to replace it";
            return Outcome::kExists;
        }
        return Fail(code, why);
    }
    temporary_.clear();
    // Closing is where a network drive reports a delayed write that failed:
    // then the file is not whole and goes.
    if (!CloseHandle(file_.Detach())) {
        const DWORD code = GetLastError();
        DeleteFileW(wide.c_str());
        return Fail(code, why);
    }
    return Outcome::kDone;
}
