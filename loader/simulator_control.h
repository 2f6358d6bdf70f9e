// The simulated camera library's control interface as the programs that
// drive the plug-in use it: serving a folder of files as the camera's
// pictures, and the simulator's messages about what lay behind a failure.
// Bound at run time from the DIGITACAM.dll the plug-in loaded; the camera's
// own library has none of it, and every function here then finds nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace simulator {

// Whether the camera library loaded in this process is the simulator.
bool Present();

// Why the simulator refuses to run as it was set up (a malformed
// DIGITACAM_SIM_FAIL); empty when it runs, or is not there.
std::wstring SetupError();

// The simulator's messages for its user, oldest first, each taken once.
std::vector<std::wstring> TakeMessages();

// Serves the image files under `folder` as the camera's pictures: the
// number served, or -1 when the folder cannot be read (a message says why).
// False when the camera library is not the simulator.
bool LoadFolder(const std::wstring& folder, int* served);

// The links the simulator paces reads for, by name ("serial", "usb",
// "instant"): the link's SIM_LINK_ number, false for another name.
bool CameraLinkByName(const std::string& name, int32_t* link);
extern const char kCameraLinkNames[];  // "serial, usb or instant", for messages

// Reads from now on go at the pace of that link. False when the camera
// library is not the simulator.
bool SetLink(int32_t link);

}  // namespace simulator
