// The soak run: Tessaly.tpx driven by a seeded, bounded stream of random
// host calls against the simulated camera library misbehaving at random.
//
//   soak.exe [--seed N] [--ops N] [--trace]
//
// Prints the operations run (export calls), the faults injected (failures
// armed, quirks and absences set, notifications sent from other threads or
// late, allocations made to fail) and the problems found, and exits 0 only
// when no problem was found (1 with problems, 2 when the run could not start,
// 3 when the process faulted).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crash_guard.h"
#include "malloc_spy.h"
#include "plugin_under_test.h"
#include "simcam_control.h"
#include "soak_driver.h"
#include "soak_report.h"

namespace {

struct Options {
    uint32_t seed = 1;
    uint64_t operations = 3000;
    bool trace = false;
};

bool ReadNumber(const char* text, unsigned long long limit, unsigned long long* value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    *value = std::strtoull(text, &end, 10);
    return *end == '\0' && *value <= limit;
}

bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        unsigned long long value = 0;
        if (option == "--trace") {
            options->trace = true;
        } else if (option == "--seed" && i + 1 < argc && ReadNumber(argv[i + 1], 0xFFFFFFFFull, &value)) {
            options->seed = static_cast<uint32_t>(value);
            ++i;
        } else if (option == "--ops" && i + 1 < argc && ReadNumber(argv[i + 1], 1000000000ull, &value)) {
            options->operations = value;
            ++i;
        } else {
            std::fprintf(stderr, "usage: soak [--seed N] [--ops N] [--trace]\n");
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) return 2;
    soak::InstallCrashGuard();
    soak::SetTracing(options.trace);

    PluginUnderTest plugin;
    if (!plugin.Load()) {
        std::printf("cannot load Tessaly.tpx beside the soak program\n");
        return 2;
    }
    SimCam_Reset();
    // Registered before the first export call: every block handed over from
    // here on is accounted for.
    MallocSpy spy;
    if (!spy.Registered()) {
        std::printf("the task-allocator spy could not be registered\n");
        return 2;
    }

    const DWORD started = GetTickCount();
    {
        soak::SoakDriver driver(plugin, spy, options.seed);
        while (soak::CurrentTotals().operations < options.operations) driver.Step();
        driver.Finish();
    }
    const soak::Totals totals = soak::CurrentTotals();
    std::printf("seed %u, %.1f s\n", options.seed, (GetTickCount() - started) / 1000.0);
    soak::PrintTotals(totals);
    return totals.problems == 0 ? 0 : 1;
}
