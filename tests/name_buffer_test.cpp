// The buffer a picture name is read into, whose length the camera library is
// not told: a name that fills it is cut to the host's limit, and one that runs
// past it faults in the pages reserved behind it (in a child process, which
// the fault ends) instead of running on over the stack.
#include <gtest/gtest.h>

#include <string>

#include "camera_fixture.h"

namespace {

constexpr int32_t kNameBufferBytes = 4096;

// How a child ends when the library's write faults anywhere but in the
// no-access pages reserved behind the buffer (a return to an address made of
// name bytes, for one), or in a way other than a write.
constexpr UINT kSomeOtherFault = 0xE0000001;

// The buffer's reservation as the plug-in makes it: 64 KB, the first page
// committed for the name, the rest reserved with no access. A write fault in
// that rest is the library's write running out of the buffer (a front-to-back
// write faults at its start, right after the buffer's last byte).
bool InPagesBehindANameBuffer(const void* address) {
    MEMORY_BASIC_INFORMATION region = {};
    if (VirtualQuery(address, &region, sizeof region) != sizeof region) return false;
    const char* const base = static_cast<const char*>(region.AllocationBase);
    const char* const at = static_cast<const char*>(address);
    if (region.State != MEM_RESERVE || region.AllocationProtect != PAGE_NOACCESS || at < base + 4096 ||
        at >= base + 64 * 1024)
        return false;
    MEMORY_BASIC_INFORMATION first = {};
    return VirtualQuery(base, &first, sizeof first) == sizeof first && first.State == MEM_COMMIT &&
           first.Protect == PAGE_READWRITE && first.RegionSize == 4096;
}

LONG WINAPI EndOnFault(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    const bool writeBehindTheBuffer =
        record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2 &&
        record.ExceptionInformation[0] == 1 &&
        InPagesBehindANameBuffer(reinterpret_cast<const void*>(record.ExceptionInformation[1]));
    TerminateProcess(GetCurrentProcess(), writeBehindTheBuffer ? EXCEPTION_ACCESS_VIOLATION : kSomeOtherFault);
    return EXCEPTION_CONTINUE_SEARCH;
}

struct NameReader : Described {
    bool capture;  // the capture's read, or the listing's
    size_t kept;   // the longest name the host is given from it
};

class NameBufferTest : public CameraFixture, public ::testing::WithParamInterface<NameReader> {
protected:
    // Reads names with the library writing `length` bytes of 'n' and no
    // terminator; the name the host got, or the status of a failed call.
    std::string ReadName(int32_t length) {
        const SimQuirks quirks = kSimQuirksOff.WithNameLength(length);
        SimCam_SetQuirks(&quirks);
        std::string name;
        if (GetParam().capture) {
            DCP_CaptureResult result = {};
            const DCP_Status status = plugin.TakePicture(connection, &result);
            if (status != DCP_OK) return "status " + std::to_string(status);
            name = result.record->name;
            EXPECT_EQ(plugin.FreeFileInfo(result.record), DCP_OK);
        } else {
            DCP_DirInfo* listing = nullptr;
            const DCP_Status status = plugin.GetDirInfo(connection, "", &listing);
            if (status != DCP_OK) return "status " + std::to_string(status);
            name = listing->entries[0].name;
            EXPECT_EQ(plugin.FreeDirInfo(listing), DCP_OK);
        }
        return name;
    }
};

TEST_P(NameBufferTest, ANameThatFillsTheBufferIsCutToTheHostsLimit) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    EXPECT_EQ(ReadName(kNameBufferBytes), std::string(GetParam().kept, 'n'));
}

TEST_P(NameBufferTest, ANameLongerThanTheBufferFaultsBehindIt) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    for (const int32_t length : {kNameBufferBytes + 1, 65536}) {
        SCOPED_TRACE(std::to_string(length) + " bytes written");
        EXPECT_EXIT(
            {
                SetUnhandledExceptionFilter(&EndOnFault);
                ReadName(length);
            },
            ::testing::ExitedWithCode(static_cast<int>(EXCEPTION_ACCESS_VIOLATION)), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, NameBufferTest,
                         ::testing::Values(NameReader{{"Listing"}, false, 51}, NameReader{{"Capture"}, true, 255}),
                         [](const ::testing::TestParamInfo<NameReader>& info) { return std::string(info.param.what); });

}  // namespace
