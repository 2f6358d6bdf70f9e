// The simulated camera library's call log read back as records, so that each
// step can see which camera-library calls an export made, with what, and
// what they answered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soak {

// One line of the log: a camera-library call, or a notification the
// simulator delivered (named "notify"), with its arguments and result.
struct LibraryCall {
    std::string name;
    std::vector<std::string> args;
    int32_t result = 0;

    bool IsNotification() const { return name == "notify"; }
    // Argument `i` read as a decimal number (handles are unsigned 32-bit).
    uint32_t Arg(std::size_t i) const;
};

// The log since the last SimCam_ClearLog, in the order the lines were
// written (a call's line is written when it returns).
std::vector<LibraryCall> ReadLibraryLog();

// The calls of a log without the notifications, which the simulator's
// threads may add at any moment.
std::vector<LibraryCall> CallsOnly(const std::vector<LibraryCall>& log);

// The first call of a name, or null; every call of a name, in order.
const LibraryCall* FirstCall(const std::vector<LibraryCall>& calls, const char* name);
std::vector<const LibraryCall*> AllCalls(const std::vector<LibraryCall>& calls, const char* name);

}  // namespace soak
