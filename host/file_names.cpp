#include "file_names.h"

#include <algorithm>
#include <cctype>

#include "system_errors.h"
#include "text_encoding.h"

namespace {
constexpr char kForbidden[] = "<>:\"/\\|?*";

bool IsForbidden(unsigned char c) {
    return c < 32 || std::string(kForbidden).find(static_cast<char>(c)) != std::string::npos;
}

// Windows takes the part before the first dot, blanks at its end ignored,
// as the device whatever the extension.
bool IsDeviceName(const std::string& name) {
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
    static const char* const kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3",   "COM4",
                                           "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2",   "LPT3",
                                           "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices)
        if (stem == device) return true;
    return false;
}
}  // namespace

std::string SafeFileName(const std::string& pictureName, const std::string& fallback) {
    std::string name;
    for (unsigned char c : pictureName) name += IsForbidden(c) ? '_' : static_cast<char>(c);
    // Windows drops trailing dots and blanks, which would let "x." land on "x".
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    if (name.empty() || name.find_first_not_of('.') == std::string::npos) return fallback;
    if (IsDeviceName(name)) return "_" + name;
    return name;
}

std::string FileNameFault(const std::string& name) {
    // An empty name would be taken as far as the temporary ".part" and fail
    // only at the rename, after the download.
    if (name.empty()) return "no file name is given; name a file";
    if (name == "." || name == "..") return "";
    for (unsigned char c : name)
        if (IsForbidden(c)) return FileErrorCause(ERROR_INVALID_NAME, name);
    if (IsDeviceName(name))
        return "the name is a device's (Windows keeps CON, PRN, AUX, NUL, COM1-9 and LPT1-9 for them)";
    if (name.back() == '.' || name.back() == ' ') return "the name ends in a dot or a blank, which Windows drops";
    if (WideFromUtf8(name).size() > 255) return FileErrorCause(ERROR_FILENAME_EXCED_RANGE, name);
    return "";
}

std::string LastPathPart(const std::string& path) {
    const std::string::size_type slash = path.find_last_of("\\/");
    if (slash != std::string::npos) return path.substr(slash + 1);
    return path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    return folder + (last == '\\' || last == '/' ? "" : "\\") + name;
}
