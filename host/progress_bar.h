// A text progress bar on stderr, fed by the plug-in's percentage reports.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "dcp_plugin.h"

class ProgressBar {
public:
    explicit ProgressBar(std::string label) : label_(std::move(label)) {}

    // The host's ProgressFn; progressUser is the ProgressBar's address. The
    // plug-in may call it from the camera library's thread. A nonzero result
    // asks the camera library to stop the read (after Ctrl+C).
    static int32_t __stdcall Report(uint32_t progressUser, uint32_t percent, uint32_t fullScale);

    uint32_t UserValue() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)); }

    // Ends the bar's line ("done" or the given word).
    void Finish(const char* word);

private:
    void Draw(uint32_t percent);
    std::string label_;
    std::atomic<int> reports_{0};
    std::atomic<uint32_t> last_{0};
    bool drawn_ = false;
};
