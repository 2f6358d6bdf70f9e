// The simulated camera library's control interface, for what the tool offers
// only with it (--camera-dir, --camera-link) and for the messages it gives about its
// failures. The camera's own DIGITACAM.dll has none of it: there every
// function here finds nothing to do.
#pragma once

#include <string>

// False, with the reason printed, when the simulator refuses to run as it was
// set up (a malformed DIGITACAM_SIM_FAIL).
bool SimulatorSetUp();

// --camera-dir: the simulator serves the image files under `folder`. False,
// with the reason printed, when it cannot. The simulator's notes about files
// left out or renamed are summed up in one line on stderr (each on a line of
// its own with --verbose or when the folder cannot be served, none with
// --quiet).
bool LoadSimulatedCamera(const std::string& folder);

// --camera-link: whether `name` is one of the links (simulator::
// kCameraLinkNames).
bool IsCameraLinkName(const std::string& name);

// --camera-link: the simulator paces its reads as a camera on that link
// would (`name` one of simulator::kCameraLinkNames). False, with the reason printed,
// when the camera library in use is not the simulator.
bool SetSimulatedCameraLink(const std::string& name);

// Prints every message the simulator holds, oldest first, each on a line of
// its own after `prefix`, on stderr.
void PrintSimulatorMessages(const char* prefix);
