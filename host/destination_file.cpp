#include "destination_file.h"

#include <algorithm>

#include "file_names.h"
#include "interruption.h"
#include "system_errors.h"
#include "text_encoding.h"

namespace {
// Small enough that Ctrl+C during a write of hundreds of megabytes is seen
// at once, large enough to cost nothing.
constexpr size_t kWriteChunk = size_t{4} << 20;

// The temporary stays open, shared with nothing but its own rename, from its
// creation until it carries the file's name.
HANDLE CreateNew(const std::wstring& name) {
    return CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A temporary that nobody holds open was left by a run that was ended
// outright (killed, its terminal closed): it goes. One that a run is writing
// cannot be opened alone and stays.
bool RemoveLeftover(const std::wstring& name) {
    const common::UniqueFileHandle leftover(
        CreateFileW(name.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return static_cast<bool>(leftover);
}
}  // namespace

bool PathExists(const std::string& path) {
    return GetFileAttributesW(common::WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

DestinationFile::~DestinationFile() { Discard(); }

void DestinationFile::Discard() {
    file_.Reset();
    if (!temporary_.empty()) {
        DeleteFileW(temporary_.c_str());
        temporary_.clear();
    }
}

DestinationFile::Outcome DestinationFile::Prepare(bool replace, std::string* why) {
    replace_ = replace;
    // The name is checked here, not left to the system: Wine takes names
    // Windows refuses or changes, and a name too long reaches Wine as a
    // missing folder.
    const std::string fault = FileNameFault(LastPathPart(path_));
    if (!fault.empty()) {
        *why = path_.empty() ? fault : "cannot write " + path_ + ": " + fault;
        return Outcome::kFailed;
    }
    const std::wstring wide = common::WideFromUtf8(path_);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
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
    temporary_ = wide + L".part";
    file_.Reset(CreateNew(temporary_));
    if (!file_ && GetLastError() == ERROR_FILE_EXISTS) {
        if (RemoveLeftover(temporary_)) file_.Reset(CreateNew(temporary_));
        // Another run is writing the same file: this run's temporary gets a
        // name of its own.
        if (!file_) {
            temporary_ = wide + L"." + std::to_wstring(GetCurrentProcessId()) + L".part";
            file_.Reset(CreateNew(temporary_));
        }
    }
    if (!file_) {
        const DWORD code = GetLastError();
        temporary_.clear();
        *why = "cannot write " + path_ + ": " + FileErrorCause(code, path_);
        return Outcome::kFailed;
    }
    return Outcome::kDone;
}

DestinationFile::Outcome DestinationFile::Write(const void* data, size_t size, std::string* why) {
    const auto* bytes = static_cast<const char*>(data);
    size_t written = 0;
    bool silentShortWrite = false;
    while (written < size) {
        if (Interrupted()) {
            Discard();
            return Outcome::kInterrupted;
        }
        const DWORD chunk = static_cast<DWORD>(std::min(size - written, kWriteChunk));
        DWORD done = 0;
        if (!WriteFile(file_.Get(), bytes + written, chunk, &done, nullptr)) {
            const DWORD code = GetLastError();
            Discard();
            *why = "cannot write " + path_ + ": " + FileErrorCause(code, path_);
            return Outcome::kFailed;
        }
        written += done;
        if (done == 0) {
            // A write that takes nothing and reports no error: asking again
            // makes the system name its cause; twice in a row it has none.
            if (silentShortWrite) {
                Discard();
                *why = "cannot write " + path_ + ": the system took " + std::to_string(written) + " of " +
                       std::to_string(size) + " bytes and named no cause";
                return Outcome::kFailed;
            }
            silentShortWrite = true;
        } else {
            silentShortWrite = false;
        }
    }
    return Outcome::kDone;
}

DestinationFile::Outcome DestinationFile::Commit(std::string* why) {
    if (Interrupted()) {
        Discard();
        return Outcome::kInterrupted;
    }
    if (!FlushFileBuffers(file_.Get())) {
        const DWORD code = GetLastError();
        Discard();
        *why = "cannot write " + path_ + ": " + FileErrorCause(code, path_);
        return Outcome::kFailed;
    }
    // Renamed while still open, so that no other run ever sees it closed
    // under its temporary name (and takes it for a leftover).
    const std::wstring wide = common::WideFromUtf8(path_);
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace_ ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(temporary_.c_str(), wide.c_str(), flags)) {
        const DWORD code = GetLastError();
        Discard();
        if (!replace_ && PathExists(path_)) {
            *why = path_ + " exists; use --force to replace it";
            return Outcome::kExists;
        }
        *why = "cannot write " + path_ + ": " + FileErrorCause(code, path_);
        return Outcome::kFailed;
    }
    temporary_.clear();
    // Closing is where a network drive reports a delayed write that failed:
    // then the file is not whole and goes.
    if (!CloseHandle(file_.Detach())) {
        const DWORD code = GetLastError();
        DeleteFileW(wide.c_str());
        *why = "cannot write " + path_ + ": " + FileErrorCause(code, path_);
        return Outcome::kFailed;
    }
    return Outcome::kDone;
}
