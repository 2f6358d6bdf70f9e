// Listing: DCP_GetDirInfo plus DCP_FreeDirInfo at three camera sizes, and
// whether the time grows linearly with the picture count.
#include <cstring>

#include "benchmarks.h"
#include "simcam_control.h"
#include "stopwatch.h"

namespace bench {

namespace {

const char kDirSpec[] = "\\";

// One listing and its release, timed together; the listing is checked
// (outside the time) to hold every picture with its name.
bool TimedListing(const BenchSession& session, int32_t count, double* ms) {
    SimCam_ClearLog();
    DCP_DirInfo* listing = nullptr;
    const int64_t start = Ticks();
    const DCP_Status status = session.plugin().GetDirInfo(session.connection(), kDirSpec, &listing);
    const int64_t listed = Ticks();
    const bool complete = status == DCP_OK && listing != nullptr && listing->count == count &&
                          listing->entries[count - 1].name != nullptr &&
                          std::strlen(listing->entries[count - 1].name) == std::strlen("DC000001.JPG") &&
                          listing->indices[count - 1] == count;
    const int64_t released = Ticks();
    const DCP_Status freed = listing != nullptr ? session.plugin().FreeDirInfo(listing) : DCP_ERROR;
    *ms = MsBetween(start, listed) + MsBetween(released, Ticks());
    return complete && freed == DCP_OK;
}

}  // namespace

bool BenchListing(const BenchSession& session, const BenchPlan& plan, FigureTable& figures, std::string* failure) {
    figures.Area("Listing (DCP_GetDirInfo + DCP_FreeDirInfo)");
    const std::size_t sizes = plan.listingCounts.size();
    std::vector<std::vector<double>> samples(sizes);

    // Every round fills the camera anew for each count in turn, so a slow
    // stretch of the machine does not fall on one count alone.
    for (int round = 0; round < plan.listingRounds; ++round) {
        for (std::size_t s = 0; s < sizes; ++s) {
            const int32_t count = plan.listingCounts[s];
            FillCamera(count, 0, 0);
            for (int r = 0; r < plan.listingRepetitionsPerRound[s]; ++r) {
                double ms = 0;
                if (!TimedListing(session, count, &ms)) {
                    *failure = Format("the listing of %d pictures failed or was incomplete", count);
                    return false;
                }
                samples[s].push_back(ms);
            }
        }
    }

    std::vector<double> medians;
    for (std::size_t s = 0; s < sizes; ++s) {
        const double ms = Median(samples[s]);
        medians.push_back(ms);
        figures.Add(Format("%d pictures", plan.listingCounts[s]),
                    Format("%.2f ms, %.3f us per picture (median of %u)", ms,
                           ms * 1000.0 / plan.listingCounts[s], static_cast<unsigned>(samples[s].size())));
    }
    // The goal compares the two largest counts, ten times apart.
    const double ratio = medians[sizes - 1] / medians[sizes - 2];
    figures.AddGoal(Format("t(%d) / t(%d)", plan.listingCounts[sizes - 1], plan.listingCounts[sizes - 2]),
                    Format("%.2f", ratio), "<= 11 (linear)", ratio <= 11.0, !plan.quick);
    return true;
}

}  // namespace bench
