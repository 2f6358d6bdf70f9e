// Control interface of the simulated DIGITACAM.dll, for tests, benchmarks and
// the host tool. These are named cdecl exports of the simulator only; the real
// camera library has none of them, so callers bind them with GetProcAddress
// (or link the simulator's import library in test programs). A caller that
// binds them can take the pointer types from here, as
// decltype(&SimCam_LoadFolderW), without linking the simulator.
//
// The simulator serves one camera, which may be opened any number of times:
// every OpenCamera gives a handle of its own, valid until its CloseCamera,
// and notification registrations belong to the handle they were made on.
// After loading, and after SimCam_Reset, it is the default sample camera:
// found, not open, a few sample pictures with real image data and
// thumbnails, no failures armed, the instant link, progress delivered on the
// calling thread, the captured notification delivered inside StartCapture,
// and an empty log.
//
// A whole program can also be run against a failing or lying camera without
// control code: DIGITACAM_SIM_FAIL in the environment holds entries separated
// by commas, each armed when the library is first used:
//   ORDINAL:NTH:CODE                 arms SimCam_FailCall(ORDINAL, NTH, CODE)
//   ORDINAL:NTH:ACTION[=ARG][:CODE]  arms SimCam_ArmFault(ORDINAL, NTH, the
//                                    action named, ARG, CODE), ARG 1 and
//                                    CODE -1010 when left out
// ORDINAL, NTH, CODE and ARG are whole decimal numbers; ACTION is the name of
// one of ORDINAL's actions, or of an action of any operation, as the
// actions' list (simcam_fault_actions.h) gives them; only an action that
// fails takes a CODE. Blanks around entries, numbers and names are allowed.
// Example: "30:1:count-beyond-array=65536,6:2:fail-after-bytes=4096:-1014".
// A value that does not parse is a setup error (SimCam_SetupError). Likewise
// DIGITACAM_SIM_LINK=serial|usb|instant (any case) does SimCam_SetLink for
// that link; another value is a setup error.
//
// Every block the simulator hands over is task-allocator memory
// (CoTaskMemAlloc): device block, picture data, thumbnail, listing array.
// The array GetCapturedPictures hands over stays the simulator's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "digitacam.h"

struct SimPicture {
    const char* name;        // NUL-terminated; copied
    CameraPictureInfo info;  // returned as it stands by GetPictureInfo
    const void* image;       // copied; null with imageSize > 0 makes a
    uint32_t imageSize;      //   deterministic byte pattern of that size
    const void* thumbnail;   // copied; null with thumbnailSize > 0 makes a
    uint32_t thumbnailSize;  //   pattern too; size 0 gives a 0-byte block
};

// The byte at offset i of a pattern image (SimPicture with image null). A
// pattern thumbnail is the same pattern behind the first six bytes of a BMP
// file header: "BM" and the block's length as a little-endian word.
constexpr uint8_t SimPatternByte(uint32_t offset) { return static_cast<uint8_t>(offset % 251); }

// Knobs that make the simulated library misbehave, for robustness tests.
// A field left at its "off" value changes nothing.
struct SimQuirks {
    int32_t listCountOverride;      // ListPictures reports this count...   (off: INT32_MIN)
    int32_t listNullArray;          // ...and/or hands over a null array    (off: 0)
    int32_t nameLength;             // GetPictureName writes this many bytes of 'n'
                                    //   with NO terminator                 (off: -1)
    int32_t progressTotalOverride;  // GetTransferProgress reports these    (off: -1)
    int32_t progressDoneOverride;   //                                      (off: -1)
    int32_t capturedCountOverride;  // GetCapturedPictures reports this count (off: INT32_MIN)
    int32_t capturedNullArray;      // ...and/or a null array               (off: 0)
    int32_t dataSizeOverride;       // ReadPictureData reports this size    (off: -1)
                                    //   (the block is as large as the size says)

    // Named setters, each giving a changed copy, so that a caller names only
    // the quirks it turns on: kSimQuirksOff.WithListCount(3).WithListNullArray()
    constexpr SimQuirks WithListCount(int32_t count) const { return Changed(&SimQuirks::listCountOverride, count); }
    constexpr SimQuirks WithListNullArray(bool null = true) const { return Changed(&SimQuirks::listNullArray, null); }
    constexpr SimQuirks WithNameLength(int32_t length) const { return Changed(&SimQuirks::nameLength, length); }
    constexpr SimQuirks WithProgressTotal(int32_t total) const {
        return Changed(&SimQuirks::progressTotalOverride, total);
    }
    constexpr SimQuirks WithProgressDone(int32_t done) const { return Changed(&SimQuirks::progressDoneOverride, done); }
    constexpr SimQuirks WithCapturedCount(int32_t count) const {
        return Changed(&SimQuirks::capturedCountOverride, count);
    }
    constexpr SimQuirks WithCapturedNullArray(bool null = true) const {
        return Changed(&SimQuirks::capturedNullArray, null);
    }
    constexpr SimQuirks WithDataSize(int32_t size) const { return Changed(&SimQuirks::dataSizeOverride, size); }

private:
    constexpr SimQuirks Changed(int32_t SimQuirks::*field, int32_t value) const {
        SimQuirks changed = *this;
        changed.*field = value;
        return changed;
    }
};

// Every quirk off: what SimCam_Reset and SimCam_SetQuirks(nullptr) set.
constexpr SimQuirks kSimQuirksOff = {INT32_MIN, 0, -1, -1, -1, INT32_MIN, 0, -1};

// The actions of SimCam_ArmAction and SimCam_ArmFault, each described in
// the actions' list with the name DIGITACAM_SIM_FAIL gives it.
constexpr int32_t SIM_ACTION_NONE = 0;  // fail at once with the code armed
#define SIMCAM_ACTION(CONSTANT, NUMBER, NAME, ORDINAL, FAILS) constexpr int32_t CONSTANT = NUMBER;
#include "simcam_fault_actions.h"
#undef SIMCAM_ACTION

// How progress notifications are delivered during ReadPictureData.
constexpr int32_t SIM_PROGRESS_CALLING_THREAD = 0;
constexpr int32_t SIM_PROGRESS_OWN_THREAD = 1;  // from a thread of the simulator; the read waits for it
// From a thread of the simulator once the read has returned, through the
// registration the read began with (its callback and user value, even if it
// has been removed or replaced since), as a library whose notifications
// queue behind its reads; their tokens stay valid until they are delivered.
// A nonzero answer stops the reports left; the read has succeeded by then.
constexpr int32_t SIM_PROGRESS_AFTER_READ = 2;

// The link the camera is attached by. A paced link moves a read's bytes
// (picture data and thumbnails alike) at its rate, in blocks of at most
// 8 KB, and reports progress after each block from a thread of the
// simulator, the read waiting for it; the progress set by SimCam_SetProgress
// then does not apply. A nonzero answer cancels the read at that block.
constexpr int32_t SIM_LINK_INSTANT = 0;  // no pacing: SimCam_SetProgress's steps
constexpr int32_t SIM_LINK_SERIAL = 1;   // 11,520 bytes a second, 1,024-byte blocks
constexpr int32_t SIM_LINK_USB = 2;      // USB 1.1: 1,000,000 bytes a second, 8,192-byte blocks

// How the captured notification is delivered after StartCapture.
constexpr int32_t SIM_CAPTURE_INSIDE_START = 0;  // on the calling thread, before StartCapture returns
constexpr int32_t SIM_CAPTURE_OWN_THREAD = 1;    // from a thread of the simulator after delayMs
constexpr int32_t SIM_CAPTURE_NEVER = 2;         // not at all (a capture that never completes)

// The captured notification's event value is the new picture's handle (for
// SimCam_SendCaptured, the last capture's, or 0 before any capture). A
// progress notification's event value is a token for GetTransferProgress,
// valid until its read returns.

// The control exports, each declared and described in the knobs' list.
extern "C" {
#define SIMCAM_KNOB(RESULT, NAME, PARAMETERS, ARGUMENTS, FAILED, METHOD) RESULT __cdecl NAME PARAMETERS noexcept;
#include "simcam_control_knobs.h"
#undef SIMCAM_KNOB
}

// The whole log as it stands. The simulator's threads may add to it between
// asking its length and copying it; a copy that came out short is read again.
inline std::string SimCamLogText() {
    std::string text(256, '\0');
    for (;;) {
        const int32_t length = SimCam_ReadLog(&text[0], static_cast<int32_t>(text.size()));
        if (length < static_cast<int32_t>(text.size())) {
            text.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
            return text;
        }
        text.assign(static_cast<std::size_t>(length) * 2 + 256, '\0');
    }
}

// The log's lines in order, each without its line end.
inline std::vector<std::string> SimCamLogLines() {
    const std::string text = SimCamLogText();
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}
