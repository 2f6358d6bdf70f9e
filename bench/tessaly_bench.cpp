// tessaly-bench: measures Tessaly.tpx as a host drives it, against the
// simulated camera library beside it, and prints every figure with its goal.
//
//   tessaly-bench            the full run (a few minutes under Wine)
//   tessaly-bench --quick    small counts, to see that every benchmark runs
//   tessaly-bench --markdown the table as Markdown
#include <cstdio>
#include <cstring>

#include "benchmarks.h"
#include "simcam_control.h"

namespace bench {

BenchPlan BenchPlan::Full() {
    BenchPlan plan;
    plan.downloadSizes = {1 * kMiB, 16 * kMiB, 64 * kMiB};
    plan.downloadRepetitions = {51, 25, 25};
    plan.listingCounts = {1000, 10000, 100000};
    plan.listingRepetitionsPerRound = {10, 5, 3};
    plan.listingRounds = 7;
    plan.captureLatencyCount = 200;
    plan.capturesInARow = 10000;
    plan.memoryCycles = 10000;
    return plan;
}

BenchPlan BenchPlan::Quick() {
    BenchPlan plan;
    plan.quick = true;
    plan.downloadSizes = {64 * 1024, 1 * kMiB};
    plan.downloadRepetitions = {3, 3};
    plan.listingCounts = {100, 1000};
    plan.listingRepetitionsPerRound = {2, 1};
    plan.listingRounds = 2;
    plan.captureLatencyCount = 10;
    plan.capturesInARow = 200;
    plan.memoryCycles = 200;
    return plan;
}

}  // namespace bench

namespace {

void Usage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: tessaly-bench [--quick] [--markdown]\n"
                 "Measures Tessaly.tpx against the simulated DIGITACAM.dll beside it and prints\n"
                 "each figure with its goal.\n"
                 "  --quick     small counts: every benchmark runs, no goal is judged\n"
                 "  --markdown  print the table as Markdown\n"
                 "  --help      show this help\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    bool markdown = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--markdown") == 0) {
            markdown = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "tessaly-bench: unknown option '%s'\n", argv[i]);
            Usage(stderr);
            return 2;
        }
    }
    const bench::BenchPlan plan = quick ? bench::BenchPlan::Quick() : bench::BenchPlan::Full();

    bench::BenchSession session;
    std::string failure;
    if (!session.Open(&failure)) {
        std::fprintf(stderr, "tessaly-bench: %s\n", failure.c_str());
        return 1;
    }

    using Benchmark = bool (*)(const bench::BenchSession&, const bench::BenchPlan&, bench::FigureTable&, std::string*);
    struct Area {
        const char* name;
        Benchmark run;
        bench::FigureTable figures;
    };
    // Memory runs first: the peak working set is the process's high-water
    // mark, and the 64 MiB downloads would otherwise set it for good.
    Area memory = {"memory", &bench::BenchMemory, {}};
    Area download = {"download", &bench::BenchDownload, {}};
    Area listing = {"listing", &bench::BenchListing, {}};
    Area capture = {"capture", &bench::BenchCapture, {}};
    for (Area* area : {&memory, &download, &listing, &capture}) {
        std::fprintf(stderr, "tessaly-bench: %s...\n", area->name);
        if (!area->run(session, plan, area->figures, &failure)) {
            std::fprintf(stderr, "tessaly-bench: %s: %s\n", area->name, failure.c_str());
            return 1;
        }
    }

    bench::FigureTable table;
    for (const Area* area : {&download, &listing, &capture, &memory}) table.Append(area->figures);
    if (markdown) {
        table.PrintMarkdown(stdout);
    } else {
        std::printf("Tessaly benchmarks (%s run)\n", quick ? "quick" : "full");
        table.PrintText(stdout);
    }
    if (quick) std::printf("\nQuick run: the counts are too small to judge the goals.\n");
    return 0;
}
