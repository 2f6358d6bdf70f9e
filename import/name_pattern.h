// File names made from a picture's own facts, for --name PATTERN:
//   %Y %m %d %H %M %S   year (4 digits), month, day, hour, minute, second (2)
//   %n                  the camera's name without its extension
//   %e                  the camera's extension with its dot (".JPG"), or nothing
//   %i                  the picture index
//   %%                  a percent sign
// The time is the camera's clock as the picture record gives it, with no
// time-zone conversion; a picture without a time gives zeros.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct PictureFacts {
    std::string name;    // as the camera gives it
    FILETIME time = {};  // 0 when the camera gave none
    int index = 0;
};

// Checks a pattern before any picture is read; false with `error` set for
// an unknown %-code, a lone % at the end, or folders ("/" or "\\" make
// them, "%Y/%m/%d/%n%e") whose literal parts would leave the folder
// downloaded into (a root, "..", a drive), name a device or are no name.
bool CheckNamePattern(const std::string& pattern, std::string* error);

// Whether the pattern's literal folder parts can be used (as above).
bool CheckFolderParts(const std::string& pattern, std::string* error);

// The parts of a path between its separators ("/" or "\\").
std::vector<std::string> SplitPath(const std::string& path);

// The pattern filled in for one picture (before it is made a safe file name).
std::string ExpandNamePattern(const std::string& pattern, const PictureFacts& picture);
