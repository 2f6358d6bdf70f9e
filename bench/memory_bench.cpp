// Memory: the peak working set across many list / get / free cycles, as a
// host that browses a camera for a long time would drive the module. A leak
// of any record, name, table or block shows as a peak that keeps rising.
#include <windows.h>
// psapi.h needs the Windows types first.
#include <psapi.h>
#include <objbase.h>

#include "benchmarks.h"
#include "simcam_control.h"

namespace bench {

namespace {

constexpr int32_t kPictures = 50;
constexpr uint32_t kImageSize = 256 * 1024;
constexpr uint32_t kThumbnailSize = 8 * 1024;
const char kDirSpec[] = "\\";

struct WorkingSet {
    std::size_t peak = 0;
    std::size_t current = 0;
    std::size_t privateBytes = 0;
};

WorkingSet MeasureWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return {};
    return {counters.PeakWorkingSetSize, counters.WorkingSetSize, counters.PagefileUsage};
}

// One cycle: list, read one picture's information with its thumbnail and
// release it, download that picture, release the listing.
bool Cycle(const BenchSession& session, int32_t index, std::vector<uint8_t>& destination) {
    const PluginUnderTest& plugin = session.plugin();
    DCP_DirInfo* listing = nullptr;
    bool ok = plugin.GetDirInfo(session.connection(), kDirSpec, &listing) == DCP_OK && listing != nullptr &&
              listing->count == kPictures;
    DCP_FileInfo* record = nullptr;
    ok = ok && plugin.GetFileInfo(session.connection(), index, DCP_FLAG_THUMBNAIL, &record) == DCP_OK &&
         record != nullptr && record->size == kImageSize;
    if (record != nullptr) {
        // The thumbnail block is the library's task-allocator block, handed
        // to the host through the record; no release of the module touches
        // it, so the host releases it (leaving this out shows here as the
        // thumbnail's size lost on every cycle).
        void* thumbnail = record->thumbnail;
        ok = plugin.FreeFileInfo(record) == DCP_OK && ok;
        CoTaskMemFree(thumbnail);
    }
    DCP_FileTransfer transfer = {};
    transfer.destination = destination.data();
    ok = ok && plugin.GetFile(session.connection(), index, &transfer) == DCP_OK;
    if (listing != nullptr) ok = plugin.FreeDirInfo(listing) == DCP_OK && ok;
    // The simulator logs every call; its log is not the module's memory.
    SimCam_ClearLog();
    return ok;
}

std::string KiB(std::size_t bytes) { return Format("%u KiB", static_cast<unsigned>(bytes / 1024)); }

}  // namespace

bool BenchMemory(const BenchSession& session, const BenchPlan& plan, FigureTable& figures, std::string* failure) {
    figures.Area("Memory (peak working set, list / get / free cycles)");
    FillCamera(kPictures, kImageSize, kThumbnailSize);
    SimCam_SetProgress(0, SIM_PROGRESS_CALLING_THREAD);
    std::vector<uint8_t> destination(kImageSize, 0);

    WorkingSet first;
    for (int i = 0; i < plan.memoryCycles; ++i) {
        if (!Cycle(session, i % kPictures + 1, destination)) {
            *failure = Format("list / get / free cycle %d failed", i + 1);
            return false;
        }
        if (i == 0) first = MeasureWorkingSet();
    }
    const WorkingSet last = MeasureWorkingSet();
    if (first.peak == 0 || last.peak == 0) {
        *failure = "GetProcessMemoryInfo gave no working set";
        return false;
    }

    const double ratio = static_cast<double>(last.peak) / static_cast<double>(first.peak);
    figures.AddGoal(Format("peak after cycle 1 -> after cycle %d", plan.memoryCycles),
                    Format("%s -> %s, ratio %.4f", KiB(first.peak).c_str(), KiB(last.peak).c_str(), ratio),
                    "flat: ratio <= 1.01", ratio <= 1.01, !plan.quick);
    const double growth = (static_cast<double>(last.peak) - static_cast<double>(first.peak)) / plan.memoryCycles;
    figures.Add("peak growth per cycle", Format("%.1f bytes", growth));
    // The peak is the process's high-water mark, which loading Wine and the
    // module may have set above what the cycles need; a slow leak would show
    // in these two first.
    figures.Add("working set, after cycle 1 -> last",
                Format("%s -> %s", KiB(first.current).c_str(), KiB(last.current).c_str()));
    figures.Add("private bytes, after cycle 1 -> last",
                Format("%s -> %s", KiB(first.privateBytes).c_str(), KiB(last.privateBytes).c_str()));
    return true;
}

}  // namespace bench
