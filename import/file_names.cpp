#include "file_names.h"

#include <algorithm>
#include <cctype>

#include "system_errors.h"
#include "temporary_names.h"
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
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices)
        if (stem == device) return true;
    // COM and LPT with one digit, 0 and the superscripts 1 to 3 (UTF-8) too:
    // Windows takes every character its digit test passes.
    static const char* const kPortDigits[] = {"0", "1", "2", "3",        "4",        "5",       "6",
                                              "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    if (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0) return false;
    for (const char* digit : kPortDigits)
        if (stem.compare(3, std::string::npos, digit) == 0) return true;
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
    // A device's name, or the form of the tool's own temporaries (which a
    // later run would take for a leftover).
    if (IsDeviceName(name) || IsTemporaryName(name)) return "_" + name;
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
        return "the name is a device's (Windows keeps CON, PRN, AUX, NUL, COM0-9, LPT0-9 and COM or LPT with a "
               "superscript 1, 2 or 3 for them, whatever the extension)";
    if (IsTemporaryName(name))
        return "the name has the form of tessaly-host's temporaries (~tessaly-XXXXXXXX, ~tessaly-XXXXXXXX.part); "
               "choose another";
    if (name.back() == '.' || name.back() == ' ') return "the name ends in a dot or a blank, which Windows drops";
    if (common::WideFromUtf8(name).size() > 255) return FileErrorCause(ERROR_FILENAME_EXCED_RANGE, name);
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
