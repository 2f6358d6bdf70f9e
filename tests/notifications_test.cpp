// The downloads in hand, reached inside the plug-in's code: the library's
// read drives the plug-in's notification entry point with a download's token
// while the test begins and ends downloads around it. The same faults through
// the exports, on several connections at once, are in transfer_test.cpp.
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "camera/notifications.h"
#include "dcp_plugin.h"
#include "digitacam.h"
#include "malloc_spy.h"
#include "simcam_control.h"

namespace {

constexpr int32_t kSteps = 4;

// What one download's host saw, and what its progress function does on its
// first report.
struct HostSide {
    std::atomic<int> reports{0};
    void (*onFirstReport)(HostSide&) = nullptr;
    tessaly::TransferTicket ticket;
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

    // One read by the library with the ticket's token registered as
    // DCP_GetFile registers it, `kSteps` notifications long.
    void Read(const tessaly::TransferTicket& ticket, int32_t delivery) {
        SimCam_SetProgress(kSteps, delivery);
        ASSERT_EQ(
            RegisterNotification(camera, CAMERA_EVENT_PROGRESS, &tessaly::NotificationCallback, ticket.UserValue()), 0);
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
        const tessaly::TransferTicket ticket = tessaly::BeginTransfer(&other);
        EXPECT_NE(ticket.slot, nullptr);
        tessaly::EndTransfer(ticket);
    };
    std::vector<uint8_t> buffer(16);
    const DCP_FileTransfer transfer = TransferFor(host, buffer);
    const tessaly::TransferTicket ticket = tessaly::BeginTransfer(&transfer);
    ASSERT_NE(ticket.slot, nullptr);
    Read(ticket, SIM_PROGRESS_CALLING_THREAD);
    tessaly::EndTransfer(ticket);
    EXPECT_EQ(host.reports, kSteps);
}

TEST_F(NotificationsTest, EndingADownloadWaitsForItsOwnReportStillInsideTheHost) {
    HostSide host;
    // On the library's thread: the download is ended from elsewhere while
    // its first report is still with the host.
    host.onFirstReport = [](HostSide& self) {
        self.ender = std::thread([&self] {
            tessaly::EndTransfer(self.ticket);
            self.endReturned = true;
        });
        Sleep(100);  // room for an ending that does not wait to go wrong
        self.endHadReturnedInsideTheReport = self.endReturned;
    };
    std::vector<uint8_t> buffer(16);
    const DCP_FileTransfer transfer = TransferFor(host, buffer);
    host.ticket = tessaly::BeginTransfer(&transfer);
    ASSERT_NE(host.ticket.slot, nullptr);
    Read(host.ticket, SIM_PROGRESS_OWN_THREAD);
    ASSERT_TRUE(host.ender.joinable());
    host.ender.join();
    EXPECT_FALSE(host.endHadReturnedInsideTheReport);
}

// The host's next download uses the same record; a report of the one before
// still carries that one's token.
TEST_F(NotificationsTest, AReportOfAnEndedDownloadIsDroppedThoughTheNextUsesTheSameRecord) {
    HostSide host;
    std::vector<uint8_t> buffer(16);
    const DCP_FileTransfer transfer = TransferFor(host, buffer);
    const tessaly::TransferTicket ended = tessaly::BeginTransfer(&transfer);
    tessaly::EndTransfer(ended);
    const tessaly::TransferTicket next = tessaly::BeginTransfer(&transfer);
    ASSERT_NE(next.slot, nullptr);
    EXPECT_NE(next.token, ended.token);
    Read(ended, SIM_PROGRESS_CALLING_THREAD);
    EXPECT_EQ(host.reports, 0);
    Read(next, SIM_PROGRESS_CALLING_THREAD);
    EXPECT_EQ(host.reports, kSteps);
    tessaly::EndTransfer(next);
}

// Far more downloads in hand than the module's own slots, a block of slots
// refused by the allocator on the way: that one download runs without
// progress, every other one gets all of its own.
TEST_F(NotificationsTest, SlotsGrowOnDemandAndADownloadWithoutMemoryForOneRunsWithoutProgress) {
    constexpr size_t kDownloads = 40;
    constexpr size_t kRefused = 24;  // the first download of the fourth block
    std::vector<uint8_t> buffer(16);
    std::vector<HostSide> hosts(kDownloads);
    std::vector<DCP_FileTransfer> transfers;
    for (HostSide& host : hosts) transfers.push_back(TransferFor(host, buffer));
    std::vector<tessaly::TransferTicket> tickets;
    {
        MallocSpy spy;
        ASSERT_TRUE(spy.Registered());
        for (size_t i = 0; i < kDownloads; ++i) {
            if (i == kRefused) spy.FailAllocation(1);
            tickets.push_back(tessaly::BeginTransfer(&transfers[i]));
            if (i == kRefused) {
                EXPECT_TRUE(spy.FailureHappened());
                EXPECT_EQ(tickets.back().slot, nullptr);
            } else {
                EXPECT_NE(tickets.back().slot, nullptr) << "download " << i;
            }
        }
    }
    for (size_t i = 0; i < kDownloads; ++i) {
        SCOPED_TRACE(i);
        Read(tickets[i], SIM_PROGRESS_CALLING_THREAD);
        EXPECT_EQ(hosts[i].reports, i == kRefused ? 0 : kSteps);
    }
    for (const tessaly::TransferTicket& ticket : tickets) tessaly::EndTransfer(ticket);

    // Every slot is free again and none was given back: as many downloads as
    // before fit in the slots there were (the last block had one to spare).
    std::set<const tessaly::TransferSlot*> slots;
    for (const tessaly::TransferTicket& ticket : tickets) slots.insert(ticket.slot);
    slots.erase(nullptr);
    tickets.clear();
    for (size_t i = 0; i < kDownloads; ++i) tickets.push_back(tessaly::BeginTransfer(&transfers[i]));
    for (const tessaly::TransferTicket& ticket : tickets) {
        EXPECT_NE(ticket.slot, nullptr);
        slots.insert(ticket.slot);
    }
    EXPECT_EQ(slots.size(), kDownloads);
    for (const tessaly::TransferTicket& ticket : tickets) tessaly::EndTransfer(ticket);
}

}  // namespace
