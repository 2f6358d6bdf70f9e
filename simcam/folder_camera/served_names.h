// The names a folder's files are served under, as a camera gives names: in
// the ANSI code page (the camera's 8-bit one), short enough for the
// listing's 52-byte name buffer, and unique ignoring case (a camera's card
// holds a FAT file system, and the host saves into a Windows folder).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace simcam {

// The most bytes a served name has: the listing reads each name into a
// 52-byte buffer, its NUL included.
constexpr std::size_t kServedNameBytes = 51;

struct ServedName {
    std::string name;          // in the ANSI code page, at most kServedNameBytes bytes
    bool substituted = false;  // characters the code page or a FAT name cannot hold became '_'
    bool shortened = false;    // cut to fit, the extension kept
    bool numbered = false;     // "~N" added before the extension: another file has the name
};

// For file names in listing order. A name that already fits and is unique
// keeps it, wherever it stands in the order; any other takes the first free
// of NAME, NAME~2, NAME~3, ..., cut so that it fits with its extension.
std::vector<ServedName> ServeNames(const std::vector<std::wstring>& fileNames);

}  // namespace simcam
