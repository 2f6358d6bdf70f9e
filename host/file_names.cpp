#include "file_names.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

std::string SafeFileName(const std::string& pictureName, const std::string& fallback) {
    std::string name;
    for (unsigned char c : pictureName) {
        if (c < 32 || std::string("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string::npos)
            name += '_';
        else
            name += static_cast<char>(c);
    }
    // Windows drops trailing dots and blanks, which would let "x." land on "x".
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    if (name.empty() || name.find_first_not_of('.') == std::string::npos) return fallback;

    std::string stem = name.substr(0, name.find('.'));
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
    static const char* const kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                           "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                           "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    for (const char* device : kDevices)
        if (stem == device) return "_" + name;
    return name;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    return folder + (last == '\\' || last == '/' ? "" : "\\") + name;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

namespace {
std::string LastError() {
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text,
                   sizeof text, nullptr);
    std::string message = text;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return message.empty() ? "Windows error " + std::to_string(GetLastError()) : message;
}
}  // namespace

bool WriteFileWhole(const std::string& path, const void* data, size_t size, bool replace, std::string* why) {
    if (!replace && FileExists(path)) {
        *why = path + " exists; use --force to replace it";
        return false;
    }
    const std::string temporary = path + ".part";
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *why = "cannot create " + temporary + ": " + LastError();
        return false;
    }
    const auto* bytes = static_cast<const char*>(data);
    size_t written = 0;
    bool ok = true;
    while (ok && written < size) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - written, 1u << 24));
        DWORD done = 0;
        ok = WriteFile(file, bytes + written, chunk, &done, nullptr) && done == chunk;
        written += done;
    }
    if (!ok) *why = "cannot write " + temporary + ": " + LastError();
    if (!CloseHandle(file) && ok) {
        ok = false;
        *why = "cannot write " + temporary + ": " + LastError();
    }
    if (ok) {
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
        if (!MoveFileExA(temporary.c_str(), path.c_str(), flags)) {
            ok = false;
            *why = "cannot rename " + temporary + " to " + path + ": " + LastError();
        }
    }
    if (!ok) DeleteFileA(temporary.c_str());
    return ok;
}
