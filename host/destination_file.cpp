#include "destination_file.h"

#include <algorithm>

#include "interruption.h"
#include "system_errors.h"
#include "text_encoding.h"

namespace {
// Small enough that Ctrl+C during a write of hundreds of megabytes is seen
// at once, large enough to cost nothing.
constexpr size_t kWriteChunk = size_t{4} << 20;

HANDLE CreateNew(const std::wstring& name) {
    return CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}
}  // namespace

bool PathExists(const std::string& path) {
    return GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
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
    const std::wstring wide = WideFromUtf8(path_);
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
        // Another run writing the same file right now, or one killed outright
        // long ago: which, cannot be told safely (the other run closes its
        // temporary just before renaming it), so it is left alone and this
        // run's temporary gets a name of its own.
        temporary_ = wide + L"." + std::to_wstring(GetCurrentProcessId()) + L".part";
        file_.Reset(CreateNew(temporary_));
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
    // Closing is where a network drive or a delayed write reports its
    // failure, so the handle is closed here, by its result, not by the owner.
    const bool flushed = FlushFileBuffers(file_.Get()) != 0;
    DWORD code = flushed ? ERROR_SUCCESS : GetLastError();
    if (!CloseHandle(file_.Detach()) && flushed) code = GetLastError();
    if (code != ERROR_SUCCESS) {
        Discard();
        *why = "cannot write " + path_ + ": " + FileErrorCause(code, path_);
        return Outcome::kFailed;
    }
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace_ ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(temporary_.c_str(), WideFromUtf8(path_).c_str(), flags)) {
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
    return Outcome::kDone;
}
