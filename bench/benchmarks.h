// The four benchmark areas. Each drives the module through an open session,
// measures its figures side by side against a baseline or against itself,
// and adds them with their goals to `figures`. A false result means a call
// failed or gave a wrong answer (the reason is in `failure`): the figures
// of such a run mean nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench_session.h"
#include "figure_table.h"

namespace bench {

constexpr uint32_t kMiB = 1024 * 1024;

struct BenchPlan {
    bool quick = false;  // counts too small for the goals: figures are shown, not judged

    // Download: sizes, repetitions of each side per size, and the size the
    // ratio goal is judged at.
    std::vector<uint32_t> downloadSizes;
    std::vector<int> downloadRepetitions;
    uint32_t downloadGoalSize = 64 * kMiB;
    int32_t progressSteps = 1000;

    // Listing: picture counts, listed in rounds that visit every count once;
    // repetitions of each count per round.
    std::vector<int32_t> listingCounts;
    std::vector<int> listingRepetitionsPerRound;
    int listingRounds = 0;

    int captureLatencyCount = 0;
    int capturesInARow = 0;

    int memoryCycles = 0;

    static BenchPlan Full();
    static BenchPlan Quick();
};

bool BenchDownload(const BenchSession& session, const BenchPlan& plan, FigureTable& figures, std::string* failure);
bool BenchListing(const BenchSession& session, const BenchPlan& plan, FigureTable& figures, std::string* failure);
bool BenchCapture(const BenchSession& session, const BenchPlan& plan, FigureTable& figures, std::string* failure);
bool BenchMemory(const BenchSession& session, const BenchPlan& plan, FigureTable& figures, std::string* failure);

}  // namespace bench
