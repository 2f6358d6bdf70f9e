// The downloads in hand, reached inside the plug-in's code: with one camera
// the simulated library keeps one progress registration, so two downloads on
// two connections cannot overlap through the exports; here the library's
// read drives the plug-in's notification entry point for one download while
// the test begins and ends others around it.
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <atomic>
#include <thread>
#include <vector>

#include "camera/notifications.h"
#include "dcp_plugin.h"
#include "digitacam.h"
#include "simcam_control.h"

namespace {

constexpr int32_t kSteps = 4;

// What one download's host saw, and what its progress function does on its
// first report.
struct HostSide {
    std::atomic<int> reports{0};
    void (*onFirstReport)(HostSide&) = nullptr;
    int slot = -1;
    std::thread ender;
    std::atomic<bool> endReturned{false};
    bool endHadReturnedInsideTheReport = false;
};

int32_t __stdcall Progress(uint32_t user, uint32_t, uint32_t) {
    auto& host = *reinterpret_cast<HostSide*>(static_cast<uintptr_t>(user));
    if (++host.reports == 1 && host.onFirstReport != nullptr) host.onFirstReport(host);
    return 0;
}

DCP_FileTransfer TransferFor(HostSide& host, std::vector<uint8_t>& buffer) {
    return DCP_FileTransfer{0, buffer.data(), &Progress, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&host))};
}

class NotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimCam_Reset();
        camera = SimCam_CameraHandle();
        int32_t count = 0;
        PictureHandle* handles = nullptr;
        ASSERT_EQ(ListPictures(camera, &count, &handles), 0);
        ASSERT_GT(count, 0);
        picture = handles[0];
        CoTaskMemFree(handles);
    }
    void TearDown() override {
        SimCam_WaitIdle();
        SimCam_Reset();
    }

    // One read by the library with `transfer` registered as DCP_GetFile
    // registers it, `kSteps` notifications long.
    void Read(const DCP_FileTransfer& transfer, int32_t delivery) {
        SimCam_SetProgress(kSteps, delivery);
        ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_PROGRESS, &tessaly::NotificationCallback,
                                       const_cast<DCP_FileTransfer*>(&transfer)),
                  0);
        void* data = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(ReadPictureData(camera, picture, DATA_IMAGE, &data, &size), 0);
        CoTaskMemFree(data);
        UnregisterNotification(camera, CAMERA_EVENT_PROGRESS);
    }

    CameraHandle camera = 0;
    PictureHandle picture = 0;
};

std::vector<uint8_t> g_otherBuffer(16);
HostSide g_other;

TEST_F(NotificationsTest, ADownloadThatBeginsAndEndsDuringAnotherLeavesItsProgressAlone) {
    HostSide host;
    host.onFirstReport = [](HostSide&) {
        const DCP_FileTransfer other = TransferFor(g_other, g_otherBuffer);
        const int slot = tessaly::BeginTransfer(&other);
        EXPECT_NE(slot, -1);
        tessaly::EndTransfer(slot);
    };
    std::vector<uint8_t> buffer(16);
    const DCP_FileTransfer transfer = TransferFor(host, buffer);
    const int slot = tessaly::BeginTransfer(&transfer);
    ASSERT_NE(slot, -1);
    Read(transfer, SIM_PROGRESS_CALLING_THREAD);
    tessaly::EndTransfer(slot);
    EXPECT_EQ(host.reports, kSteps);
}

TEST_F(NotificationsTest, EndingADownloadWaitsForAReportStillInsideTheHost) {
    HostSide host;
    // On the library's thread: the download is ended from elsewhere while
    // its first report is still with the host.
    host.onFirstReport = [](HostSide& self) {
        self.ender = std::thread([&self] {
            tessaly::EndTransfer(self.slot);
            self.endReturned = true;
        });
        Sleep(100);  // room for an ending that does not wait to go wrong
        self.endHadReturnedInsideTheReport = self.endReturned;
    };
    std::vector<uint8_t> buffer(16);
    const DCP_FileTransfer transfer = TransferFor(host, buffer);
    host.slot = tessaly::BeginTransfer(&transfer);
    ASSERT_NE(host.slot, -1);
    Read(transfer, SIM_PROGRESS_OWN_THREAD);
    ASSERT_TRUE(host.ender.joinable());
    host.ender.join();
    EXPECT_FALSE(host.endHadReturnedInsideTheReport);
}

TEST_F(NotificationsTest, ADownloadBeyondTheSlotsRunsWithoutProgressAndAFreedSlotIsTakenAgain) {
    std::vector<uint8_t> buffer(16);
    std::vector<HostSide> hosts(tessaly::kTransferSlots + 1);
    std::vector<DCP_FileTransfer> transfers;
    for (HostSide& host : hosts) transfers.push_back(TransferFor(host, buffer));
    std::vector<int> slots;
    for (int i = 0; i < tessaly::kTransferSlots; ++i) {
        slots.push_back(tessaly::BeginTransfer(&transfers[static_cast<size_t>(i)]));
        ASSERT_NE(slots.back(), -1);
    }
    const DCP_FileTransfer& beyond = transfers.back();
    EXPECT_EQ(tessaly::BeginTransfer(&beyond), -1);
    Read(beyond, SIM_PROGRESS_CALLING_THREAD);
    EXPECT_EQ(hosts.back().reports, 0);

    tessaly::EndTransfer(slots.front());
    const int again = tessaly::BeginTransfer(&beyond);
    EXPECT_EQ(again, slots.front());
    Read(beyond, SIM_PROGRESS_CALLING_THREAD);
    EXPECT_EQ(hosts.back().reports, kSteps);
    tessaly::EndTransfer(again);
    for (size_t i = 1; i < slots.size(); ++i) tessaly::EndTransfer(slots[i]);
}

}  // namespace
