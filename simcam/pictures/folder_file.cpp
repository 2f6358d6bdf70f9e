#include "folder_file.h"

#include <algorithm>

#include "system_error_text.h"

namespace simcam {

bool FolderFileReader::Open(const FolderFile& file, uint32_t expected, std::wstring* problem) {
    file_ = &file;
    // Others may go on reading, writing or even deleting the file: the read
    // then sees what is there and says so, as a camera's card does not change
    // under it but a folder on a disk can.
    handle_.Reset(CreateFileW(file.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!handle_) {
        *problem = L"cannot open " + file.shown + L": " + common::WideSystemErrorText(GetLastError());
        return false;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_.Get(), &size)) {
        *problem = L"cannot read " + file.shown + L": " + common::WideSystemErrorText(GetLastError());
        return false;
    }
    if (size.QuadPart != static_cast<LONGLONG>(expected)) {
        *problem = file.shown + L" has changed since the folder was loaded: it was " + std::to_wstring(expected) +
                   L" bytes and is now " + std::to_wstring(size.QuadPart) + L"; load the folder again";
        return false;
    }
    return true;
}

bool FolderFileReader::Read(uint32_t count, uint8_t* destination, std::wstring* problem) {
    while (count > 0) {
        const DWORD want = std::min<uint32_t>(count, 1u << 24);
        DWORD read = 0;
        if (!ReadFile(handle_.Get(), destination, want, &read, nullptr)) {
            *problem = L"cannot read " + file_->shown + L": " + common::WideSystemErrorText(GetLastError());
            return false;
        }
        if (read == 0) {
            *problem = file_->shown + L" ended early: it has become shorter since the folder was loaded";
            return false;
        }
        destination += read;
        count -= read;
    }
    return true;
}

}  // namespace simcam
