// Picture names come from the camera: outside input. Before one becomes a
// file name on the host's disk it is made into a plain name that cannot
// leave the chosen folder or name a device.
#pragma once

#include <string>

// A safe file name for a picture name (never empty, no separators, no "..",
// no characters Windows forbids, no device names such as CON or NUL);
// `fallback` is used when nothing usable is left.
std::string SafeFileName(const std::string& pictureName, const std::string& fallback);

// DIR + "\" + name.
std::string JoinPath(const std::string& folder, const std::string& name);

bool FileExists(const std::string& path);

// Writes the bytes to `path` through a temporary file beside it, renamed
// only when complete; an existing file is replaced only when `replace`.
// On failure nothing is left behind and `why` says what went wrong.
bool WriteFileWhole(const std::string& path, const void* data, size_t size, bool replace, std::string* why);
