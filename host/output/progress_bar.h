// One picture's progress on stderr, fed by the plug-in's percentage reports.
// On a console the line is redrawn in place, fitted to the window's width;
// elsewhere (a file, a pipe) only the final line is written. Each picture
// ends with one final line either way; --quiet shows nothing.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "dcp_plugin.h"

class ProgressBar {
public:
    // `prefix` ("[3/41] ") stays whole; `name` (UTF-8) is cut in the middle
    // when the line would not fit. `totalBytes` turns percentages into bytes.
    ProgressBar(std::string prefix, std::string name, uint64_t totalBytes);

    // The host's ProgressFn; progressUser is the ProgressBar's address. The
    // plug-in may call it from the camera library's thread. A nonzero result
    // asks the camera library to stop the read (after Ctrl+C).
    static int32_t __stdcall Report(uint32_t progressUser, uint32_t percent, uint32_t fullScale);

    uint32_t UserValue() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)); }

    // The same from a count of bytes (the importer's reports); with
    // `runPrefix`, the redrawn line starts with it instead of the prefix
    // (the whole run's figures), the final line still with the prefix.
    void Show(uint64_t bytesDone, const std::string& runPrefix = std::string());

    // Ends the bar with its final line: "done", "failed", "interrupted" ...
    void Finish(const char* outcome);
    // The name its final line shows, when the picture's file turned out to
    // be another than the one named as it began.
    void Rename(std::string name) { name_ = std::move(name); }
    // Blanks the line the bar is drawn on (a console only), for another
    // line to take its place; the bar's next report draws it again.
    void Clear();

private:
    void Draw(uint32_t percent);
    std::string prefix_, name_, runPrefix_;
    uint64_t total_;
    DWORD started_;
    std::atomic<int> reports_{0};
    std::atomic<uint32_t> last_{0};
    uint32_t drawnPercent_ = UINT32_MAX;
    int drawnWidth_ = 0;
};
