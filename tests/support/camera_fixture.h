// Host-side fixture for the camera exports: Tessaly.tpx loaded and
// initialised beside the simulated DIGITACAM.dll, a camera of known pictures,
// and the simulator's call log to show what reached the library.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dcp_plugin.h"
#include "digitacam.h"
#include "malloc_spy.h"
#include "plugin_under_test.h"
#include "simcam_control.h"

// A row of a table of cases, shown in the test's name and its failures by
// what it describes.
struct Described {
    const char* what;
};
inline std::ostream& operator<<(std::ostream& os, const Described& row) { return os << row.what; }

// A count and an array as a camera library reports them: a count that cannot
// describe the array, or a null array, is what the plug-in must refuse.
struct CountCase : Described {
    int32_t count;
    bool nullArray;
};

// One picture the test puts on the simulated camera, with the bytes it holds.
struct TestPicture {
    std::string name;
    std::vector<uint8_t> image;
    std::vector<uint8_t> thumbnail;
    CameraPictureInfo info;
};

// A picture whose every byte and field derives from `seed`, so that pictures
// differ from one another and a mix-up shows.
TestPicture MakeTestPicture(int seed, uint32_t imageSize = 3000, uint32_t thumbnailSize = 160);

// The FILETIME of a camera clock reading taken as UTC.
FILETIME AsFileTime(const SYSTEMTIME& time);

class CameraFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the camera's pictures; their handles, in order, land in `handles`.
    void UsePictures(std::vector<TestPicture> pictures);
    void Connect();
    // Connects and lists, so that indices 1 to n name the pictures in order.
    void ConnectAndList();
    // Disconnects (TearDown does it too when a test leaves a connection open).
    void Disconnect();
    // Waits for the simulator's deliveries and disconnects; then every block
    // `spy` saw must be gone, and none released twice.
    void DisconnectExpectingNothingLeft(const MallocSpy& spy);

    // The simulator's log since the last ClearLog, one call per line.
    static std::vector<std::string> Log();
    static void ClearLog();
    // Whether a log line starts with `prefix`.
    static bool Logged(const std::string& prefix);
    // Whether the connection takes `index` as a picture index now, asked as a
    // host would: a bad one is refused before the library is called.
    bool IndexValid(int32_t index);
    // "Op(a, b, ...) -> result" as the simulator writes it.
    static std::string Call(const char* operation, std::initializer_list<long long> arguments, long long result);

    PluginUnderTest plugin;
    DCP_Connection connection = nullptr;
    CameraHandle camera = 0;
    std::vector<TestPicture> pictures;
    std::vector<PictureHandle> handles;
};

// The camera fixture with the task allocator watched from after DCP_Init to
// the end of the test: whatever the test did, every block must be gone by
// then, and none released twice.
class WatchedCameraFixture : public CameraFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<MallocSpy> spy;
};

bool AllBytesZero(const void* bytes, size_t size);
