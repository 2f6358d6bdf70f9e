// Listing: DCP_GetDirInfo plus DCP_FreeDirInfo at three camera sizes, and
// whether the time grows linearly with the picture count.
#include <objbase.h>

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

// The library's share of a listing, as the module makes it: ListPictures,
// one GetPictureName per picture into one 52-byte buffer, the handle array
// released. What the module adds is the rest.
bool TimedLibraryListing(const BenchSession& session, int32_t count, double* ms) {
    const auto listPictures = session.LibraryOperation<ListPicturesFn>(kOrdinalListPictures);
    const auto getPictureName = session.LibraryOperation<GetPictureNameFn>(kOrdinalGetPictureName);
    if (listPictures == nullptr || getPictureName == nullptr) return false;
    SimCam_ClearLog();
    const CameraHandle camera = SimCam_CameraHandle();
    const int64_t start = Ticks();
    int32_t listed = 0;
    PictureHandle* handles = nullptr;
    bool ok = listPictures(camera, &listed, &handles) == 0 && listed == count;
    char name[52];
    for (int32_t i = 0; ok && i < listed; ++i) ok = getPictureName(camera, handles[i], name) == 0;
    CoTaskMemFree(handles);
    *ms = MsBetween(start, Ticks());
    return ok;
}

}  // namespace

bool BenchListing(const BenchSession& session, const BenchPlan& plan, FigureTable& figures, std::string* failure) {
    figures.Area("Listing (DCP_GetDirInfo + DCP_FreeDirInfo)");
    const std::size_t sizes = plan.listingCounts.size();
    std::vector<std::vector<double>> samples(sizes);
    std::vector<std::vector<double>> librarySamples(sizes);

    // Every round fills the camera anew for each count in turn, so a slow
    // stretch of the machine does not fall on one count alone; within a
    // count the module and the library alone take turns.
    for (int round = 0; round < plan.listingRounds; ++round) {
        for (std::size_t s = 0; s < sizes; ++s) {
            const int32_t count = plan.listingCounts[s];
            FillCamera(count, 0, 0);
            // One untimed listing first: the module's table, the heap and the
            // caches then start each count's repetitions in the same state.
            double ignored = 0;
            if (!TimedListing(session, count, &ignored)) {
                *failure = Format("the listing of %d pictures failed or was incomplete", count);
                return false;
            }
            for (int r = 0; r < plan.listingRepetitionsPerRound[s]; ++r) {
                // Which of the two goes first alternates, so neither always
                // inherits the caches the other leaves.
                for (int side = 0; side < 2; ++side) {
                    double ms = 0;
                    if ((side + r + round) % 2 == 0) {
                        if (!TimedListing(session, count, &ms)) {
                            *failure = Format("the listing of %d pictures failed or was incomplete", count);
                            return false;
                        }
                        samples[s].push_back(ms);
                    } else {
                        if (!TimedLibraryListing(session, count, &ms)) {
                            *failure = Format("the library alone failed to list %d pictures", count);
                            return false;
                        }
                        librarySamples[s].push_back(ms);
                    }
                }
            }
        }
    }

    for (std::size_t s = 0; s < sizes; ++s) {
        const double ms = Median(samples[s]);
        const double libraryMs = Median(librarySamples[s]);
        figures.Add(Format("%d pictures", plan.listingCounts[s]),
                    Format("%.2f ms, %.3f us per picture; library alone %.2f ms (median of %u)", ms,
                           ms * 1000.0 / plan.listingCounts[s], libraryMs, static_cast<unsigned>(samples[s].size())));
    }
    // The goal compares the two largest counts, ten times apart. Each round
    // gives its own ratio from its own repetitions of both, which ran within
    // a second or so of each other; the figure is the median of the rounds'
    // ratios, so a busy stretch of the machine spoils one round, not the lot.
    const std::size_t l = sizes - 1;
    const std::size_t m = sizes - 2;
    const auto inRound = [&](const std::vector<std::vector<double>>& sample, std::size_t s, int round) {
        const auto reps = static_cast<std::size_t>(plan.listingRepetitionsPerRound[s]);
        const auto first = sample[s].begin() + static_cast<std::ptrdiff_t>(reps * static_cast<std::size_t>(round));
        return Median(std::vector<double>(first, first + static_cast<std::ptrdiff_t>(reps)));
    };
    std::vector<double> ratios;
    std::vector<double> libraryRatios;
    std::vector<double> moduleShareRatios;
    for (int round = 0; round < plan.listingRounds; ++round) {
        const double whole[] = {inRound(samples, m, round), inRound(samples, l, round)};
        const double library[] = {inRound(librarySamples, m, round), inRound(librarySamples, l, round)};
        ratios.push_back(whole[1] / whole[0]);
        libraryRatios.push_back(library[1] / library[0]);
        moduleShareRatios.push_back((whole[1] - library[1]) / (whole[0] - library[0]));
    }
    const int32_t large = plan.listingCounts[l];
    const int32_t small = plan.listingCounts[m];
    const double ratio = Median(ratios);
    figures.AddGoal(Format("t(%d) / t(%d), median of %d rounds", large, small, plan.listingRounds),
                    Format("%.2f", ratio), "<= 11 (linear)", ratio <= 11.0, !plan.quick);
    // Set beside it: how the library's own part grows, and how the module's
    // part (the whole less the library's) grows, so that a ratio above ten
    // can be told apart as the module's or the machine's (caches, the
    // simulator's log).
    figures.Add(Format("t(%d) / t(%d), library alone", large, small), Format("%.2f", Median(libraryRatios)));
    figures.Add(Format("t(%d) / t(%d), the module's part (whole less library)", large, small),
                Format("%.2f", Median(moduleShareRatios)));
    return true;
}

}  // namespace bench
