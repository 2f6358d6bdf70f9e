#include "destination_file.h"

#include <algorithm>
#include <vector>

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
// closed under its temporary name and takes it for a leftover. Readable, for
// the copy that a rename across volumes needs.
HANDLE CreateNew(const std::wstring& name) {
    return CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Under Wine a name that does not exist yet costs a read of its whole
// folder (Wine looks for it case-insensitively, entry by entry), so renaming
// each finished file onto its new name in a folder of thousands grows with
// the folder. Wine's namespace of Unix paths ("\\?\unix\...") is looked
// up as it is spelt, one stat per part. Such a name is given only for a
// folder whose Unix path comes back to the same bytes through it; "" off Wine
// or otherwise. What a Unix-path rename does not see, a case-twin of the
// name, is what the folder's listing found before the run wrote into it; the
// rename itself still refuses the exact name, and the name goes there only
// when nothing is to be replaced.
using UnixFileName = char*(CDECL*)(const wchar_t* path);

std::string UnixName(UnixFileName unixFileName, const std::wstring& path) {
    char* name = unixFileName(path.c_str());
    if (name == nullptr) return std::string();
    std::string copy(name);
    HeapFree(GetProcessHeap(), 0, name);
    return copy;
}

std::wstring UnixNamespaceName(const std::wstring& path) {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto unixFileName = kernel != nullptr ? reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(
                                                      GetProcAddress(kernel, "wine_get_unix_file_name")))
                                                : nullptr;
    if (unixFileName == nullptr) return std::wstring();
    std::vector<wchar_t> full(32768);
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) return std::wstring();
    const std::wstring whole(full.data(), length);
    const std::wstring::size_type slash = whole.find_last_of(L"\\/");
    if (slash == std::wstring::npos || slash + 1 == whole.size()) return std::wstring();
    const std::wstring folder = whole.substr(0, slash + 1);
    const std::string unixFolder = UnixName(unixFileName, folder);
    if (unixFolder.empty() || unixFolder[0] != '/') return std::wstring();
    std::wstring spelt = common::WideFromUtf8(unixFolder);
    if (spelt.empty()) return std::wstring();
    std::replace(spelt.begin(), spelt.end(), L'/', L'\\');
    if (spelt.back() != L'\\') spelt += L'\\';
    const std::wstring name = L"\\\\?\\unix" + spelt;
    std::string back = UnixName(unixFileName, name);
    if (back.size() > 1 && back.back() == '/') back.pop_back();
    std::string folderBytes = unixFolder;
    if (folderBytes.size() > 1 && folderBytes.back() == '/') folderBytes.pop_back();
    if (back != folderBytes) return std::wstring();
    return name + whole.substr(slash + 1);
}

// All of `from` (from its start) into `to`; 0, or the system's code.
DWORD CopyWhole(HANDLE from, HANDLE to) {
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(from, start, nullptr, FILE_BEGIN)) return GetLastError();
    std::vector<char> buffer(size_t{1} << 20);
    for (;;) {
        DWORD got = 0, put = 0;
        if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return GetLastError();
        if (got == 0) return 0;
        if (!WriteFile(to, buffer.data(), got, &put, nullptr)) return GetLastError();
        if (put != got) return ERROR_WRITE_FAULT;
    }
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
        temporary_ = SystemPath(temporaries_->Next(prefix));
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
    const Outcome flushed = Flush(why);
    return flushed == Outcome::kDone ? Publish(why) : flushed;
}

DestinationFile::Outcome DestinationFile::Flush(std::string* why) {
    if (stopRequested_ && stopRequested_()) {
        Discard();
        return Outcome::kInterrupted;
    }
    if (!FlushFileBuffers(file_.Get())) return Fail(GetLastError(), why);
    return Outcome::kDone;
}

DestinationFile::Outcome DestinationFile::Publish(std::string* why) {
    // A stop asked for while the file waited for its turn: it does not come out.
    if (stopRequested_ && stopRequested_()) {
        Discard();
        return Outcome::kInterrupted;
    }
    if (hasTime_ && !SetFileTime(file_.Get(), nullptr, nullptr, &time_)) return Fail(GetLastError(), why);
    // Renamed while still open, so that no other run ever sees it closed
    // under its temporary name (and takes it for a leftover).
    const std::wstring wide = SystemPath(path_);
    DWORD code = Rename(wide);
    if (code == ERROR_NOT_SAME_DEVICE) {
        code = CopyBeside();
        if (code != 0) return Fail(code, why);
        code = Rename(wide);
    }
    const bool moved = code == 0;
    if (!moved) {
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

// A rename that fails by its Unix path is asked again by the file's own
// name, so every failure is the system's answer to that name, as off Wine.
DWORD DestinationFile::Rename(const std::wstring& to) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace_ ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!replace_) {
        const std::wstring spelt = UnixNamespaceName(to);
        if (!spelt.empty() && MoveFileExW(temporary_.c_str(), spelt.c_str(), flags)) return 0;
    }
    return MoveFileExW(temporary_.c_str(), to.c_str(), flags) ? 0 : GetLastError();
}

// The run's folder of temporaries is on another volume than the file's (a
// mount inside the destination), so the rename cannot take the file there:
// its bytes go again into a temporary beside the file, flushed and timed,
// which the rename then takes.
DWORD DestinationFile::CopyBeside() {
    std::wstring beside;
    common::UniqueFileHandle copy;
    for (int tries = 0; tries < kTemporaryTries && !copy; ++tries) {
        beside = SystemPath(temporaries_->Beside(FolderPrefix(path_)));
        copy.Reset(CreateNew(beside));
        if (!copy && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (!copy) return GetLastError();
    DWORD code = CopyWhole(file_.Get(), copy.Get());
    if (code == 0 && !FlushFileBuffers(copy.Get())) code = GetLastError();
    if (code == 0 && hasTime_ && !SetFileTime(copy.Get(), nullptr, nullptr, &time_)) code = GetLastError();
    if (code != 0) {
        copy.Reset();
        DeleteFileW(beside.c_str());
        return code;
    }
    Discard();
    temporary_ = beside;
    file_ = std::move(copy);
    return 0;
}
