// Picture names come from the camera: outside input. Before one becomes a
// file name on the host's disk it is made into a plain name that cannot
// leave the chosen folder or name a device.
#pragma once

#include <string>

// A safe file name for a picture name (never empty, no separators, no "..",
// no characters Windows forbids, no device names such as CON or NUL);
// `fallback` is used when nothing usable is left. UTF-8 in and out.
std::string SafeFileName(const std::string& pictureName, const std::string& fallback);

// DIR + "\" + name.
std::string JoinPath(const std::string& folder, const std::string& name);
