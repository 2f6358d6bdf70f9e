// Downloads on several connections at once, through the exports: each
// download's progress reaches its own host and no other, late reports of one
// never reach the next, ending one never waits on another, and there is no
// limit to how many run at once with progress and a way to stop them.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "camera_fixture.h"
#include "module_imports.h"
#include "unique_owner.h"

namespace {

// Long enough for any machine to be done with what is awaited; a wait that
// runs out is the fault showing, never the test's normal course.
constexpr DWORD kGenerous = 20000;

common::UniqueHandle NewEvent() { return common::UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

class ConcurrentDownloadsTest : public CameraFixture {
protected:
    void TearDown() override {
        SimCam_WaitIdle();
        for (DCP_Connection open : connections) EXPECT_EQ(plugin.Disconnect(open), DCP_OK);
        CameraFixture::TearDown();
    }

    // `count` connections, each listed, and the camera handle each opened.
    void ConnectMany(size_t count) {
        for (size_t i = 0; i < count; ++i) {
            DCP_ConnectParams params = {};
            DCP_Connection opened = nullptr;
            ASSERT_EQ(plugin.Connect(&params, &opened), DCP_OK);
            connections.push_back(opened);
            cameras.push_back(SimCam_CameraHandle());
            DCP_DirInfo* listing = nullptr;
            ASSERT_EQ(plugin.GetDirInfo(opened, "\\", &listing), DCP_OK);
            ASSERT_EQ(plugin.FreeDirInfo(listing), DCP_OK);
        }
    }

    std::vector<DCP_Connection> connections;
    std::vector<CameraHandle> cameras;
};

// ---- a late report and a reused record ----------------------------------

// Two pictures whose reports cannot be mistaken for each other's: with four
// steps, 5 bytes report 20, 40, 60, 100 and 7 bytes report 14, 42, 71, 100.
constexpr uint32_t kSizes[2] = {5, 7};
constexpr uint32_t kPercents[2][4] = {{20, 40, 60, 100}, {14, 42, 71, 100}};
constexpr uint32_t kRounds = 100;
constexpr size_t kLoopingHosts = 6;

int32_t PictureOfRound(uint32_t round) { return static_cast<int32_t>(round % 2) + 1; }

struct LoopingHost {
    std::atomic<uint32_t> inHand{0};  // 1 + the round whose DCP_GetFile runs, 0 between
    std::atomic<int> reports{0};
    std::atomic<int> foreign{0};  // reports that were not the round's own
};
LoopingHost g_loopingHosts[kLoopingHosts];

int32_t __stdcall LoopingProgress(uint32_t user, uint32_t percent, uint32_t) {
    LoopingHost& host = g_loopingHosts[user >> 16];
    const uint32_t round = user & 0xFFFF;
    ++host.reports;
    const uint32_t* own = kPercents[PictureOfRound(round) - 1];
    const bool ownPercent = std::find(own, own + 4, percent) != own + 4;
    if (!ownPercent || host.inHand.load() != round + 1) ++host.foreign;
    return 0;
}

// A host that reuses one stack record for every download, against a library
// that reports after its read has returned: a report of the download before
// must not reach the next one through the same record.
TEST_F(ConcurrentDownloadsTest, ALateReportNeverReachesTheNextDownloadThroughTheSameRecord) {
    UsePictures({MakeTestPicture(1, kSizes[0]), MakeTestPicture(2, kSizes[1])});
    ASSERT_NO_FATAL_FAILURE(ConnectMany(kLoopingHosts));
    SimCam_SetProgress(4, SIM_PROGRESS_AFTER_READ);
    std::vector<DCP_Status> failures(kLoopingHosts, DCP_OK);
    std::vector<std::thread> hosts;
    for (size_t h = 0; h < kLoopingHosts; ++h) {
        hosts.emplace_back([this, h, &failures] {
            LoopingHost& host = g_loopingHosts[h];
            for (uint32_t round = 0; round < kRounds; ++round) {
                uint8_t buffer[8] = {};
                DCP_FileTransfer transfer{0, buffer, &LoopingProgress, static_cast<uint32_t>(h << 16 | round)};
                host.inHand = round + 1;
                const DCP_Status status = plugin.GetFile(connections[h], PictureOfRound(round), &transfer);
                host.inHand = 0;
                const TestPicture& picture = pictures[static_cast<size_t>(PictureOfRound(round)) - 1];
                if (status != DCP_OK || std::memcmp(buffer, picture.image.data(), picture.image.size()) != 0)
                    failures[h] = status != DCP_OK ? status : DCP_ERROR;
            }
        });
    }
    for (std::thread& host : hosts) host.join();
    SimCam_WaitIdle();
    for (size_t h = 0; h < kLoopingHosts; ++h) {
        SCOPED_TRACE(h);
        EXPECT_EQ(failures[h], DCP_OK);
        EXPECT_EQ(g_loopingHosts[h].foreign, 0) << "of " << g_loopingHosts[h].reports << " reports";
    }
}

// ---- ending a download while another one's host waits for it ---------------

// Download A's own report is still with its host when A ends; download B, on
// another connection, begins then, and B's progress function waits for A's
// thread, as a host's SendMessage to its window would. A must return all the
// same: its ending waits for its own report, never for B's.
struct TwoDownloads {
    CameraHandle cameraA = 0;
    common::UniqueHandle aReporting = NewEvent();
    common::UniqueHandle aUnregistered = NewEvent();
    common::UniqueHandle bReporting = NewEvent();
    common::UniqueHandle aReturned = NewEvent();
    std::atomic<DWORD> aWaitForB{WAIT_FAILED};
    std::atomic<DWORD> bWaitForA{WAIT_FAILED};
};
TwoDownloads* g_two = nullptr;
using UnregisterNotificationFn = decltype(&UnregisterNotification);
UnregisterNotificationFn g_realUnregister = nullptr;

// The library as it removes A's registration: only once A's late report is
// with A's host, so that the report is still inside when A ends.
int32_t __cdecl UnregisterAfterAReports(CameraHandle camera, int32_t kind) {
    if (camera == g_two->cameraA) WaitForSingleObject(g_two->aReporting.Get(), kGenerous);
    const int32_t result = g_realUnregister(camera, kind);
    if (camera == g_two->cameraA) SetEvent(g_two->aUnregistered.Get());
    return result;
}

int32_t __stdcall ProgressOfA(uint32_t, uint32_t, uint32_t) {
    SetEvent(g_two->aReporting.Get());
    g_two->aWaitForB = WaitForSingleObject(g_two->bReporting.Get(), kGenerous);
    return 0;
}

int32_t __stdcall ProgressOfB(uint32_t, uint32_t, uint32_t) {
    SetEvent(g_two->bReporting.Get());
    g_two->bWaitForA = WaitForSingleObject(g_two->aReturned.Get(), kGenerous);
    return 0;
}

TEST_F(ConcurrentDownloadsTest, EndingADownloadWaitsForNoReportOfAnother) {
    ASSERT_NO_FATAL_FAILURE(ConnectMany(2));
    TwoDownloads two;
    two.cameraA = cameras[0];
    g_two = &two;
    g_realUnregister = reinterpret_cast<UnregisterNotificationFn>(
        PatchOrdinalImport(plugin.Module(), "DIGITACAM.dll", kOrdinalUnregisterNotification,
                           reinterpret_cast<void*>(&UnregisterAfterAReports)));
    ASSERT_NE(g_realUnregister, nullptr);

    SimCam_SetProgress(1, SIM_PROGRESS_AFTER_READ);
    std::vector<uint8_t> bufferA(pictures[0].image.size());
    const DCP_FileTransfer transferA{0, bufferA.data(), &ProgressOfA, 0};
    DCP_Status statusA = DCP_BAD_PARAM;
    std::thread hostA([&] {
        statusA = plugin.GetFile(connections[0], 1, &transferA);
        SetEvent(two.aReturned.Get());
    });
    // B begins once A is ending: A's report is inside and its registration gone.
    ASSERT_EQ(WaitForSingleObject(two.aUnregistered.Get(), kGenerous), WAIT_OBJECT_0);
    Sleep(50);  // room for A to reach its ending, where an ending that waits on others goes wrong
    SimCam_SetProgress(1, SIM_PROGRESS_OWN_THREAD);
    std::vector<uint8_t> bufferB(pictures[0].image.size());
    const DCP_FileTransfer transferB{0, bufferB.data(), &ProgressOfB, 0};
    DCP_Status statusB = DCP_BAD_PARAM;
    std::thread hostB([&] { statusB = plugin.GetFile(connections[1], 1, &transferB); });
    hostA.join();
    hostB.join();
    PatchOrdinalImport(plugin.Module(), "DIGITACAM.dll", kOrdinalUnregisterNotification,
                       reinterpret_cast<void*>(g_realUnregister));
    SimCam_WaitIdle();
    g_two = nullptr;

    EXPECT_EQ(statusA, DCP_OK);
    EXPECT_EQ(statusB, DCP_OK);
    EXPECT_EQ(two.aWaitForB.load(), static_cast<DWORD>(WAIT_OBJECT_0)) << "B's report never came";
    EXPECT_EQ(two.bWaitForA.load(), static_cast<DWORD>(WAIT_OBJECT_0)) << "A returned only after B's wait gave up";
}

// ---- no limit --------------------------------------------------------------

constexpr size_t kAtOnce = 12;
std::atomic<size_t> g_arrived{0};
common::UniqueHandle g_allArrived;
struct StoppedHost {
    std::atomic<int> reports{0};
    std::atomic<DWORD> waitForAll{WAIT_FAILED};
};
StoppedHost g_stoppedHosts[kAtOnce];

// Each download's first report waits until every download has had one, so
// that all of them are in hand at once; then it asks the library to stop.
int32_t __stdcall ProgressThenStop(uint32_t user, uint32_t, uint32_t) {
    StoppedHost& host = g_stoppedHosts[user];
    if (++host.reports == 1) {
        if (++g_arrived == kAtOnce) SetEvent(g_allArrived.Get());
        host.waitForAll = WaitForSingleObject(g_allArrived.Get(), kGenerous);
    }
    return 1;
}

TEST_F(ConcurrentDownloadsTest, TwelveDownloadsAtOnceEachGetProgressAndCanBeStopped) {
    ASSERT_NO_FATAL_FAILURE(ConnectMany(kAtOnce));
    g_allArrived = NewEvent();
    SimCam_SetProgress(4, SIM_PROGRESS_CALLING_THREAD);
    std::vector<DCP_Status> statuses(kAtOnce, DCP_BAD_PARAM);
    std::vector<std::thread> hosts;
    for (size_t i = 0; i < kAtOnce; ++i) {
        hosts.emplace_back([this, i, &statuses] {
            std::vector<uint8_t> buffer(pictures[0].image.size());
            const DCP_FileTransfer transfer{0, buffer.data(), &ProgressThenStop, static_cast<uint32_t>(i)};
            statuses[i] = plugin.GetFile(connections[i], 1, &transfer);
        });
    }
    for (std::thread& host : hosts) host.join();
    for (size_t i = 0; i < kAtOnce; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_stoppedHosts[i].reports, 1);  // the read ended at the first report
        EXPECT_EQ(g_stoppedHosts[i].waitForAll.load(), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_EQ(statuses[i], DCP_ERROR);  // stopped
    }
    g_allArrived.Reset();
}

}  // namespace
