// Stands in for the companion program "Lumora.exe": it records where it was
// started and which file ran, then exits. One line per start, appended:
//   <working folder> TAB <full path of this program> CR LF
// to the file named by TESSALY_LUMORA_RECORD, or to "lumora-record.txt"
// beside the program when that variable is not set.
#include <windows.h>

#include <string>

#include "unique_owner.h"

namespace {

std::string ModulePath() {
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

std::string RecordPath(const std::string& self) {
    char named[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableA("TESSALY_LUMORA_RECORD", named, MAX_PATH);
    if (length > 0 && length < MAX_PATH) return std::string(named, length);
    return self.substr(0, self.find_last_of("\\/") + 1) + "lumora-record.txt";
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char folder[MAX_PATH] = {};
    DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    const std::string self = ModulePath();
    const std::string line = std::string(folder, length) + "\t" + self + "\r\n";

    // Two starts close together append one after the other: Wine appends by
    // reading the file's size and writing there, so two appends at once can
    // both land at the same end and one line is lost.
    const common::UniqueHandle turn(CreateMutexA(nullptr, FALSE, "TessalyLumoraStubRecord"));
    if (!turn) return 1;
    const DWORD waited = WaitForSingleObject(turn.Get(), INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) return 1;
    bool ok = false;
    {
        const common::UniqueFileHandle file(CreateFileA(RecordPath(self).c_str(), FILE_APPEND_DATA,
                                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        // One write per start, so a reader never sees two lines interleaved.
        ok = file && WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
             written == line.size();
    }
    ReleaseMutex(turn.Get());
    return ok ? 0 : 1;
}
