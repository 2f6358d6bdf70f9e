// Picture names come from the camera: outside input. Before one becomes a
// file name on the host's disk it is made into a plain name that cannot
// leave the chosen folder or name a device.
#pragma once

#include <string>

// A safe file name for a picture name (never empty, no separators, no "..",
// no characters Windows forbids, no device names such as CON or NUL, not
// the form of the importer's temporaries);
// `fallback` is used when nothing usable is left. UTF-8 in and out.
std::string SafeFileName(const std::string& pictureName, const std::string& fallback);

// Why Windows would not keep a file under exactly `name` (UTF-8, the last
// part of a path the user gave), or "" when it would: no name at all
// (a path ending in a separator), characters Windows
// forbids (Wine takes ':' where Windows would write a hidden stream of
// another file), a device name (CON, NUL.jpg, ...), a dot or blank at the
// end (Windows drops it, so the file would be called otherwise), more than
// 255 characters.
std::string FileNameFault(const std::string& name);

// The last part of a path: what follows its last separator, or its drive
// ("x.jpg" of "q:x.jpg").
std::string LastPathPart(const std::string& path);

// DIR + "\" + name.
std::string JoinPath(const std::string& folder, const std::string& name);
