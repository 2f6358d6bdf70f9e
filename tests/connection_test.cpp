// DCP_Connect and DCP_Disconnect through the loaded module and the simulated
// camera library: argument checks, the wait cursor, the order of the library
// calls, and every block released once.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera_fixture.h"
#include "module_imports.h"
#include "malloc_spy.h"

namespace {

// ---- Watching the module's cursor calls ------------------------------------
//
// The module's USER32 imports of LoadCursorA and SetCursor are pointed at
// recorders for the test, so the test sees each cursor step and how far the
// camera library's log had come when it happened.

struct CursorStep {
    bool load;         // LoadCursorA, else SetCursor
    HINSTANCE module;  // LoadCursorA's module
    LPCSTR name;       // LoadCursorA's name
    HCURSOR cursor;    // SetCursor's argument, or what LoadCursorA gave
    size_t logLines;   // calls in the library's log at that moment
};

std::vector<CursorStep> g_steps;
decltype(&LoadCursorA) g_realLoadCursor = nullptr;
decltype(&SetCursor) g_realSetCursor = nullptr;

size_t LogLines() { return SimCamLogLines().size(); }

HCURSOR WINAPI RecordLoadCursor(HINSTANCE module, LPCSTR name) {
    const HCURSOR cursor = g_realLoadCursor(module, name);
    g_steps.push_back({true, module, name, cursor, LogLines()});
    return cursor;
}

HCURSOR WINAPI RecordSetCursor(HCURSOR cursor) {
    g_steps.push_back({false, nullptr, nullptr, cursor, LogLines()});
    return g_realSetCursor(cursor);
}

// ---- Fixture -----------------------------------------------------------------

class ConnectionTest : public WatchedCameraFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WatchedCameraFixture::SetUp());
        ClearLog();
    }

    // From here on the module's cursor calls are recorded, and the cursor the
    // test made current is `previous`.
    void WatchCursor() {
        g_steps.clear();
        previous = LoadCursorA(nullptr, IDC_CROSS);
        SetCursor(previous);
        Redirect("LoadCursorA", reinterpret_cast<void*>(&RecordLoadCursor), &g_realLoadCursor);
        Redirect("SetCursor", reinterpret_cast<void*>(&RecordSetCursor), &g_realSetCursor);
        ASSERT_NE(g_realLoadCursor, nullptr);
        ASSERT_NE(g_realSetCursor, nullptr);
    }

    // Points the module's import at `recorder`, keeping the real function
    // (an import already redirected keeps the one found the first time).
    template <typename Fn>
    void Redirect(const char* function, void* recorder, Fn* real) {
        void* found = PatchImport(plugin.Module(), "USER32.dll", function, recorder);
        if (found != recorder) *real = reinterpret_cast<Fn>(found);
    }

    // The wait cursor went up before the first library call and the previous
    // one came back after the last (`lastLine` calls in the log by then).
    void ExpectWaitCursorAround(size_t lastLine) {
        ASSERT_EQ(g_steps.size(), 3u);
        EXPECT_TRUE(g_steps[0].load);
        EXPECT_EQ(g_steps[0].module, nullptr);
        EXPECT_EQ(g_steps[0].name, IDC_WAIT);
        EXPECT_FALSE(g_steps[1].load);
        EXPECT_EQ(g_steps[1].cursor, g_steps[0].cursor);
        EXPECT_EQ(g_steps[1].logLines, 0u);
        EXPECT_FALSE(g_steps[2].load);
        EXPECT_EQ(g_steps[2].cursor, previous);
        EXPECT_EQ(g_steps[2].logLines, lastLine);
        EXPECT_EQ(GetCursor(), previous);
    }

    std::string Cam(const char* operation, long long result = 0) const { return Call(operation, {camera}, result); }

    HCURSOR previous = nullptr;
};

const char kStartLibrary[] = "StartLibrary(1) -> 0";
const char kFindCamera[] = "FindCamera() -> 0";
const char kOpenCamera[] = "OpenCamera() -> 0";
const char kStopLibrary[] = "StopLibrary() -> 0";

// ---- DCP_Connect -----------------------------------------------------------------

TEST(ConnectBeforeInitTest, IsRefusedWithoutTouchingTheLibrary) {
    PluginUnderTest plugin;
    ASSERT_TRUE(plugin.Load());
    SimCam_Reset();
    DCP_ConnectParams params = {};
    auto* untouched = reinterpret_cast<DCP_Connection>(0x1234);
    DCP_Connection connection = untouched;
    EXPECT_EQ(plugin.Connect(&params, &connection), DCP_ERROR);
    EXPECT_EQ(connection, untouched);
    char log[4] = {};
    EXPECT_EQ(SimCam_ReadLog(log, sizeof log), 0);
    plugin.Unload();
}

struct BadConnect : Described {
    bool nullParams;
    bool nullOut;
    int32_t mode;
};

class BadConnectTest : public ConnectionTest, public ::testing::WithParamInterface<BadConnect> {};

TEST_P(BadConnectTest, IsRefusedBeforeAnyCursorChangeOrLibraryCall) {
    ASSERT_NO_FATAL_FAILURE(WatchCursor());
    const BadConnect& c = GetParam();
    DCP_ConnectParams params = {};
    params.connectMode = c.mode;
    auto* untouched = reinterpret_cast<DCP_Connection>(0x1234);
    DCP_Connection out = untouched;
    EXPECT_EQ(plugin.Connect(c.nullParams ? nullptr : &params, c.nullOut ? nullptr : &out), DCP_BAD_PARAM);
    EXPECT_EQ(out, untouched);
    EXPECT_TRUE(g_steps.empty());
    EXPECT_EQ(GetCursor(), previous);
    EXPECT_TRUE(Log().empty());
}

INSTANTIATE_TEST_SUITE_P(Arguments, BadConnectTest,
                         ::testing::Values(BadConnect{"null record", true, false, 0},
                                           BadConnect{"null out-pointer", false, true, 0},
                                           BadConnect{"mode -1", false, false, -1},
                                           BadConnect{"mode 3", false, false, 3},
                                           BadConnect{"mode INT32_MIN", false, false, INT32_MIN},
                                           BadConnect{"mode INT32_MAX", false, false, INT32_MAX}));

class ConnectModeTest : public ConnectionTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ConnectModeTest, OpensTheCameraUnderTheWaitCursor) {
    ASSERT_NO_FATAL_FAILURE(WatchCursor());
    DCP_ConnectParams params = {};
    std::memset(params.unused, 0xA5, sizeof params.unused);  // never read
    params.connectMode = GetParam();
    ASSERT_EQ(plugin.Connect(&params, &connection), DCP_OK);
    ASSERT_NE(connection, nullptr);
    camera = SimCam_CameraHandle();

    EXPECT_EQ(Log(), (std::vector<std::string>{kStartLibrary, kFindCamera, kOpenCamera}));
    ExpectWaitCursorAround(3);
    EXPECT_EQ(SimCam_LibraryStarts(), 1);
    // Only the connection itself is left: the device block went back.
    EXPECT_EQ(spy->LiveBlocks(), 1u);
    EXPECT_TRUE(spy->IsLive(connection));
}

INSTANTIATE_TEST_SUITE_P(Modes, ConnectModeTest, ::testing::Values(0, 1, 2));

// The answers of StartLibrary, FindCamera and OpenCamera are not looked at:
// only `found` decides. Each in turn does its work and then answers a
// failure, through the module's import of it.
decltype(&StartLibrary) g_realStartLibrary = nullptr;
decltype(&FindCamera) g_realFindCamera = nullptr;
decltype(&OpenCamera) g_realOpenCamera = nullptr;
constexpr int32_t kFailure = -1014;
int32_t __cdecl StartThenFail(int32_t mode) {
    g_realStartLibrary(mode);
    return kFailure;
}
int32_t __cdecl FindThenFail(int32_t* found, void** deviceBlock) {
    g_realFindCamera(found, deviceBlock);
    return kFailure;
}
int32_t __cdecl OpenThenFail(CameraHandle* opened, void* deviceBlock) {
    g_realOpenCamera(opened, deviceBlock);
    return kFailure;
}

struct IgnoredAnswer : Described {
    int32_t ordinal;
    void* replacement;
    void** real;
};

class IgnoredAnswerTest : public ConnectionTest, public ::testing::WithParamInterface<IgnoredAnswer> {};

TEST_P(IgnoredAnswerTest, AFailureAnswerStillConnects) {
    const IgnoredAnswer& c = GetParam();
    void* real = PatchOrdinalImport(plugin.Module(), "DIGITACAM.dll", static_cast<WORD>(c.ordinal), c.replacement);
    ASSERT_NE(real, nullptr);
    *c.real = real;
    DCP_ConnectParams params = {};
    EXPECT_EQ(plugin.Connect(&params, &connection), DCP_OK);
    PatchOrdinalImport(plugin.Module(), "DIGITACAM.dll", static_cast<WORD>(c.ordinal), real);
    camera = SimCam_CameraHandle();
    EXPECT_EQ(Log(), (std::vector<std::string>{kStartLibrary, kFindCamera, kOpenCamera}));
}

INSTANTIATE_TEST_SUITE_P(Calls, IgnoredAnswerTest,
                         ::testing::Values(IgnoredAnswer{{"StartLibrary"},
                                                         kOrdinalStartLibrary,
                                                         reinterpret_cast<void*>(&StartThenFail),
                                                         reinterpret_cast<void**>(&g_realStartLibrary)},
                                           IgnoredAnswer{{"FindCamera"},
                                                         kOrdinalFindCamera,
                                                         reinterpret_cast<void*>(&FindThenFail),
                                                         reinterpret_cast<void**>(&g_realFindCamera)},
                                           IgnoredAnswer{{"OpenCamera"},
                                                         kOrdinalOpenCamera,
                                                         reinterpret_cast<void*>(&OpenThenFail),
                                                         reinterpret_cast<void**>(&g_realOpenCamera)}));

TEST_F(ConnectionTest, NoCameraFoundIsAnErrorWithTheCursorRestored) {
    SimCam_SetCameraFound(0);
    ASSERT_NO_FATAL_FAILURE(WatchCursor());
    DCP_ConnectParams params = {};
    auto* untouched = reinterpret_cast<DCP_Connection>(0x1234);
    DCP_Connection out = untouched;
    EXPECT_EQ(plugin.Connect(&params, &out), DCP_ERROR);
    EXPECT_EQ(out, untouched);
    EXPECT_EQ(Log(), (std::vector<std::string>{kStartLibrary, kFindCamera}));
    ExpectWaitCursorAround(2);
    EXPECT_EQ(SimCam_LibraryStarts(), 1);  // left started, as a library expects
}

TEST_F(ConnectionTest, AFreshConnectionAcceptsNoPictureIndex) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ClearLog();
    for (int32_t index : {0, 1, -1, 3}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(plugin.DeleteFile(connection, index), DCP_BAD_PARAM);
        DCP_FileInfo* record = nullptr;
        EXPECT_EQ(plugin.GetFileInfo(connection, index, 0, &record), DCP_BAD_PARAM);
        EXPECT_EQ(record, nullptr);
    }
    EXPECT_TRUE(Log().empty());
}

TEST_F(ConnectionTest, EachConnectionIsItsOwn) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    DCP_Connection second = nullptr;
    DCP_ConnectParams params = {};
    ASSERT_EQ(plugin.Connect(&params, &second), DCP_OK);
    ASSERT_NE(second, connection);
    // It opened the camera anew, under a handle of its own.
    const CameraHandle secondCamera = SimCam_CameraHandle();
    EXPECT_NE(secondCamera, camera);
    // The second one has listed nothing yet.
    EXPECT_EQ(plugin.DeleteFile(second, 1), DCP_BAD_PARAM);
    ClearLog();
    EXPECT_EQ(plugin.Disconnect(second), DCP_OK);
    EXPECT_EQ(Log(), (std::vector<std::string>{Call("CloseCamera", {secondCamera}, 0), kStopLibrary}));
}

// ---- DCP_Disconnect ----------------------------------------------------------------

TEST_F(ConnectionTest, DisconnectRefusesANullHandle) {
    EXPECT_EQ(plugin.Disconnect(nullptr), DCP_BAD_PARAM);
    EXPECT_TRUE(Log().empty());
}

TEST_F(ConnectionTest, DisconnectWithAnEmptyTableClosesAndStops) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ClearLog();
    DCP_Connection open = connection;
    connection = nullptr;
    EXPECT_EQ(plugin.Disconnect(open), DCP_OK);
    EXPECT_EQ(Log(), (std::vector<std::string>{Cam("CloseCamera"), kStopLibrary}));
    EXPECT_EQ(SimCam_LibraryStarts(), 0);
}

TEST_F(ConnectionTest, DisconnectReleasesEveryPictureInTableOrderFirst) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    DCP_Connection open = connection;
    connection = nullptr;
    EXPECT_EQ(plugin.Disconnect(open), DCP_OK);
    EXPECT_EQ(Log(),
              (std::vector<std::string>{
                  Call("ReleasePicture", {camera, handles[0]}, 0), Call("ReleasePicture", {camera, handles[1]}, 0),
                  Call("ReleasePicture", {camera, handles[2]}, 0), Cam("CloseCamera"), kStopLibrary}));
}

TEST_F(ConnectionTest, FailedReleasesDoNotStopTheDisconnect) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_FailCall(kOrdinalReleasePicture, 1, -1013);
    SimCam_FailCall(kOrdinalReleasePicture, 2, -1013);
    DCP_Connection open = connection;
    connection = nullptr;
    EXPECT_EQ(plugin.Disconnect(open), DCP_OK);
    EXPECT_EQ(Log(), (std::vector<std::string>{Call("ReleasePicture", {camera, handles[0]}, -1013),
                                               Call("ReleasePicture", {camera, handles[1]}, -1013),
                                               Call("ReleasePicture", {camera, handles[2]}, 0), Cam("CloseCamera"),
                                               kStopLibrary}));
}

TEST_F(ConnectionTest, AFailedCloseIsAnErrorThatLeavesTheLibraryStarted) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_FailCall(kOrdinalCloseCamera, 1, -1014);
    DCP_Connection open = connection;
    connection = nullptr;
    EXPECT_EQ(plugin.Disconnect(open), DCP_ERROR);
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log.back(), Cam("CloseCamera", -1014));
    EXPECT_EQ(SimCam_LibraryStarts(), 1);
    // The connection and its table are released all the same (TearDown's
    // leak check).
}

// ---- Out of memory ---------------------------------------------------------------

// Every allocation a connect makes, the module's and the library's, is made
// to fail in turn: the call may only fail cleanly, leaving no connection,
// the cursor restored and nothing unreleased.
TEST_F(ConnectionTest, ConnectSurvivesEachAllocationFailing) {
    DCP_ConnectParams params = {};
    const size_t before = spy->Allocations();
    ASSERT_NO_FATAL_FAILURE(Connect());
    const size_t allocations = spy->Allocations() - before;
    ASSERT_GE(allocations, 1u);
    Disconnect();

    for (size_t nth = 1; nth <= allocations; ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(allocations));
        SimCam_Reset();
        ASSERT_NO_FATAL_FAILURE(WatchCursor());
        spy->FailAllocation(nth);
        auto* untouched = reinterpret_cast<DCP_Connection>(0x1234);
        DCP_Connection out = untouched;
        const DCP_Status status = plugin.Connect(&params, &out);
        EXPECT_TRUE(spy->FailureHappened());
        EXPECT_EQ(GetCursor(), previous);
        if (status == DCP_OK) {
            // A library that coped with its own shortage: a sound connection.
            EXPECT_EQ(plugin.Disconnect(out), DCP_OK);
        } else {
            EXPECT_EQ(status, DCP_ERROR);
            EXPECT_EQ(out, untouched);
        }
        EXPECT_EQ(spy->LiveBlocks(), 0u);
        EXPECT_EQ(spy->DoubleReleases(), 0u);
    }
}

TEST_F(ConnectionTest, NoMemoryForTheConnectionIsAnError) {
    // The connection is the module's one allocation, made after the library
    // has handed over the device block: failing the last allocation of a
    // connect hits it.
    DCP_ConnectParams params = {};
    const size_t before = spy->Allocations();
    ASSERT_NO_FATAL_FAILURE(Connect());
    const size_t allocations = spy->Allocations() - before;
    Disconnect();
    SimCam_Reset();
    ClearLog();

    spy->FailAllocation(allocations);
    DCP_Connection out = nullptr;
    EXPECT_EQ(plugin.Connect(&params, &out), DCP_ERROR);
    EXPECT_EQ(out, nullptr);
    // The camera was never opened, and the device block went back (TearDown).
    EXPECT_EQ(Log(), (std::vector<std::string>{kStartLibrary, kFindCamera}));
}

}  // namespace
