/*
 * Checks a naming pattern as text, then fills it in from one picture's facts. The check goes
 * through the %-codes first and then passes the pattern to the folder check, which splits it at
 * its separators. Expansion reports no errors and copies a code it doesn't know as it stands. The
 * codes are spelled both in the check's list and in the expansion's switch, so a new one has to go
 * into both.
 */
#include "name_pattern.h"

#include <cstdio>

#include "file_names.h"

#include "text_encoding.h"

namespace {

// The last dot divides the name, so "A.B.JPG" gives "A.B" here and ".JPG" from Extension. A
// leading dot doesn't count: ".JPG" is all stem. Both functions must keep the same rule, or %n%e
// would no longer give back the camera's name.
std::string Stem(const std::string& name) {
    const std::string::size_type dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string Extension(const std::string& name) {
    const std::string::size_type dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

// The width is a minimum: 7 at width 2 gives "07", while a longer number keeps all its digits.
std::string Digits(unsigned value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*u", width, value);
    return text;
}

}  // namespace

bool CheckNamePattern(const std::string& pattern, std::string* error) {
    if (pattern.empty()) {
        *error = "--name needs a pattern, e.g. '%Y%m%d-%H%M%S-%n%e'";
        return false;
    }
    for (std::string::size_type i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        // The end is tested first, so a lone % never looks past the pattern.
        if (i + 1 == pattern.size() || std::string("YmdHMSnei%").find(pattern[i + 1]) == std::string::npos) {
            *error = "unknown code '" + pattern.substr(i, 2) + "' in the --name pattern '" + pattern +
                     "' (known: %Y %m %d %H %M %S %n %e %i %%)";
            return false;
        }
        // Steps over the code's letter; otherwise the second % of "%%n" would be taken for the
        // start of "%n".
        ++i;
    }
    return CheckFolderParts(pattern, error);
}

// Empty parts are kept, since the folder check relies on them: "/a" gives "" and "a", and "a//b"
// has "" in the middle.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts(1);
    for (char c : path) {
        if (c == '/' || c == '\\') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

bool CheckFolderParts(const std::string& pattern, std::string* error) {
    // The codes never yield a separator (each part is made a safe name on
    // its own), so only the literal parts can leave the folder or name a
    // device.
    const std::vector<std::string> parts = SplitPath(pattern);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string why;
        if (part.empty()) {
            why = i == 0 ? "starts at a root, outside the folder" : "has an empty folder name (two separators)";
        } else if (part == "." || part == "..") {
            why = "names the folder '" + part + "', which would leave the folder downloaded into";
        } else if (part.find('%') == std::string::npos) {
            // Only a part without codes has its final text already.
            why = FileNameFault(part);
            if (!why.empty()) why = "has the part '" + part + "': " + why;
        }
        if (!why.empty()) {
            *error = "the --name pattern '" + pattern + "' " + why;
            return false;
        }
    }
    return true;
}

std::string ExpandNamePattern(const std::string& pattern, const PictureFacts& picture) {
    SYSTEMTIME t = {};
    // A zero time is not converted, because it would come out as the year 1601 instead of zeros.
    if (picture.time.dwLowDateTime != 0 || picture.time.dwHighDateTime != 0)
        if (!FileTimeToSystemTime(&picture.time, &t)) t = SYSTEMTIME{};
    std::string out;
    for (std::string::size_type i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        switch (pattern[++i]) {
            case 'Y':
                out += Digits(t.wYear, 4);
                break;
            case 'm':
                out += Digits(t.wMonth, 2);
                break;
            case 'd':
                out += Digits(t.wDay, 2);
                break;
            case 'H':
                out += Digits(t.wHour, 2);
                break;
            case 'M':
                out += Digits(t.wMinute, 2);
                break;
            case 'S':
                out += Digits(t.wSecond, 2);
                break;
            case 'n':
                out += Stem(picture.name);
                break;
            case 'e':
                out += Extension(picture.name);
                break;
            case 'i':
                out += std::to_string(picture.index);
                break;
            case '%':
                out += '%';
                break;
            default:
                out += '%';
                out += pattern[i];
                break;
        }
    }
    return out;
}
