// Download: DCP_GetFile against what the camera library alone costs a host
// (its ReadPictureData, one memcpy of the block, CoTaskMemFree), and the
// cost of the progress reports the module relays during the read.
#include <objbase.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>

#include "benchmarks.h"
#include "simcam_control.h"
#include "stopwatch.h"

namespace bench {

namespace {

// The host's progress function: counts its calls, so that each timed
// download can be checked to have relayed every report.
struct ReportCount {
    uint32_t calls = 0;
};

int32_t __stdcall CountReport(uint32_t progressUser, uint32_t, uint32_t) {
    ++reinterpret_cast<ReportCount*>(static_cast<uintptr_t>(progressUser))->calls;
    return 0;
}

std::string SizeText(uint32_t bytes) {
    return bytes >= kMiB ? Format("%u MiB", bytes / kMiB) : Format("%u KiB", bytes / 1024);
}

class DownloadSides {
public:
    DownloadSides(const BenchSession& session, PictureHandle picture, uint32_t size)
        : session_(session), picture_(picture), size_(size), destination_(size, 0xA5) {
        transfer_.destination = destination_.data();
        transfer_.progressFn = &CountReport;
        transfer_.progressUser = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&reports_));
    }

    // The module's download of picture index 1, with `steps` progress
    // notifications from the library during the read.
    bool Module(int32_t steps, double* ms) {
        SimCam_SetProgress(steps, SIM_PROGRESS_CALLING_THREAD);
        SimCam_ClearLog();
        reports_ = ReportCount{};
        const int64_t start = Ticks();
        const DCP_Status status = session_.plugin().GetFile(session_.connection(), 1, &transfer_);
        *ms = MsBetween(start, Ticks());
        return status == DCP_OK && reports_.calls == static_cast<uint32_t>(steps);
    }

    // What a host would do with the library directly: read, copy, release.
    // With `steps` the simulator fills its block in that many portions, as
    // it does for the module, but with nobody registered it notifies no one.
    bool Baseline(int32_t steps, double* ms) {
        SimCam_SetProgress(steps, SIM_PROGRESS_CALLING_THREAD);
        SimCam_ClearLog();
        const int64_t start = Ticks();
        void* data = nullptr;
        uint32_t size = 0;
        const int32_t result = session_.readPictureData()(SimCam_CameraHandle(), picture_, DATA_IMAGE, &data, &size);
        if (result == 0 && size == size_) std::memcpy(destination_.data(), data, size);
        CoTaskMemFree(data);
        *ms = MsBetween(start, Ticks());
        return result == 0 && size == size_;
    }

    // Both sides write the same destination, so that its pages, their
    // backing and their place in the caches are the same for both.
    const std::vector<uint8_t>& destination() const noexcept { return destination_; }
    void Scribble() { std::fill(destination_.begin(), destination_.end(), uint8_t{0x5A}); }

private:
    const BenchSession& session_;
    PictureHandle picture_;
    uint32_t size_;
    std::vector<uint8_t> destination_;  // every page present before the first timed call
    DCP_FileTransfer transfer_ = {};
    ReportCount reports_;
};

}  // namespace

bool BenchDownload(const BenchSession& session, const BenchPlan& plan, FigureTable& figures, std::string* failure) {
    figures.Area("Download (DCP_GetFile vs. ReadPictureData + memcpy + CoTaskMemFree)");
    FigureTable progressFigures;
    progressFigures.Area(Format("Progress (%d reports per download vs. none)", plan.progressSteps));

    for (std::size_t s = 0; s < plan.downloadSizes.size(); ++s) {
        const uint32_t size = plan.downloadSizes[s];
        const int repetitions = plan.downloadRepetitions[s];
        const std::vector<PictureHandle> handles = FillCamera(1, size, 0);
        if (!session.InstallTable(1)) {
            *failure = "the listing of a one-picture camera failed";
            return false;
        }
        DownloadSides sides(session, handles[0], size);

        // Warm both sides up once and check they deliver the same bytes.
        double ignored = 0;
        bool same = sides.Baseline(0, &ignored);
        {
            const std::vector<uint8_t> fromLibrary = sides.destination();
            sides.Scribble();  // so that a download that writes nothing is caught
            same = same && sides.Module(0, &ignored) && sides.destination() == fromLibrary;
        }
        if (!same) {
            *failure = "DCP_GetFile of " + SizeText(size) + " failed or delivered other bytes than the library";
            return false;
        }

        // Four sides: the module and the library alone, each without progress
        // steps and with them. The library alone with steps fills its block in
        // portions as it does for the module but reports to no one, so that
        // what the portions themselves cost is taken out of the reports' cost.
        const int32_t steps = plan.progressSteps;
        std::vector<double> module;
        std::vector<double> baseline;
        std::vector<double> moduleStepped;
        std::vector<double> baselineStepped;
        const auto timed = [](bool ok, double ms, std::vector<double>& sample) {
            sample.push_back(ms);
            return ok;
        };
        const std::function<bool()> run[] = {
            [&] {
                double ms = 0;
                const bool ok = sides.Module(0, &ms);
                return timed(ok, ms, module);
            },
            [&] {
                double ms = 0;
                const bool ok = sides.Baseline(0, &ms);
                return timed(ok, ms, baseline);
            },
            [&] {
                double ms = 0;
                const bool ok = sides.Module(steps, &ms);
                return timed(ok, ms, moduleStepped);
            },
            [&] {
                double ms = 0;
                const bool ok = sides.Baseline(steps, &ms);
                return timed(ok, ms, baselineStepped);
            },
        };
        // The sides take turns, in an order shuffled afresh every repetition
        // (from a fixed seed, so runs are alike): drift of the machine falls
        // on all of them alike, and no side always follows the same other
        // side and inherits the state of the caches and the heap it leaves.
        int order[] = {0, 1, 2, 3};
        std::mt19937 shuffle(20260505);
        for (int r = 0; r < repetitions; ++r) {
            std::shuffle(std::begin(order), std::end(order), shuffle);
            for (const int side : order) {
                if (!run[side]()) {
                    *failure = "a download of " + SizeText(size) + " failed during the repetitions";
                    return false;
                }
            }
        }

        // The ratio is the median of the repetitions' own ratios: the two
        // sides of one repetition run moments apart, so a busy stretch of the
        // machine lands on both and cancels.
        const double moduleMs = Median(module);
        const double baselineMs = Median(baseline);
        std::vector<double> ratios;
        for (int r = 0; r < repetitions; ++r) ratios.push_back(module[r] / baseline[r]);
        const double ratio = Median(ratios);
        const std::string value = Format("%.3f (median of %d paired; %.2f ms vs. %.2f ms, %+.0f us)", ratio,
                                         repetitions, moduleMs, baselineMs, (moduleMs - baselineMs) * 1000.0);
        if (size == plan.downloadGoalSize) {
            figures.AddGoal("ratio at " + SizeText(size), value, "<= 1.05", ratio <= 1.05, !plan.quick);
        } else {
            figures.Add("ratio at " + SizeText(size), value);
        }

        // The reports' cost from the four sides of one repetition at a time:
        // a difference of differences taken within a repetition cancels the
        // drift that a difference of medians of large times would not.
        std::vector<double> reports;
        for (int r = 0; r < repetitions; ++r) {
            reports.push_back((moduleStepped[r] - module[r]) - (baselineStepped[r] - baseline[r]));
        }
        const double reportsMs = Median(reports);
        progressFigures.Add("added per download at " + SizeText(size),
                            Format("%+.3f ms (%+.1f %% of the download), %.2f us per report", reportsMs,
                                   reportsMs / moduleMs * 100.0, reportsMs * 1000.0 / steps));
    }
    SimCam_SetProgress(0, SIM_PROGRESS_CALLING_THREAD);
    figures.Append(progressFigures);
    return true;
}

}  // namespace bench
