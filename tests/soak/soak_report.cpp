#include "soak_report.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace soak {
namespace {

std::atomic<uint64_t> g_operations{0};
std::atomic<uint64_t> g_faults{0};
std::atomic<uint64_t> g_problems{0};
bool g_tracing = false;

// One lock for the step text and for the output, so that a report from a
// notification thread never interleaves with the main thread's.
class OutputLock {
public:
    OutputLock() { EnterCriticalSection(Section()); }
    ~OutputLock() { LeaveCriticalSection(Section()); }
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

private:
    static CRITICAL_SECTION* Section() {
        static CRITICAL_SECTION section = [] {
            CRITICAL_SECTION made;
            InitializeCriticalSection(&made);
            return made;
        }();
        return &section;
    }
};

// Problems past this many are counted but not printed: one fault repeated
// over a long run would otherwise bury the first reports.
constexpr uint64_t kPrintedProblems = 40;

char g_step[512] = "start-up";
uint64_t g_stepNumber = 0;

}  // namespace

void CountOperation() { g_operations.fetch_add(1, std::memory_order_relaxed); }

void CountFaults(uint32_t count) { g_faults.fetch_add(count, std::memory_order_relaxed); }

void Problem(const char* format, ...) {
    const uint64_t number = g_problems.fetch_add(1) + 1;
    if (number > kPrintedProblems) return;
    OutputLock lock;
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::printf("PROBLEM %llu at step %llu [%s]: %s\n", static_cast<unsigned long long>(number),
                static_cast<unsigned long long>(g_stepNumber), g_step, text);
    if (number == kPrintedProblems) std::printf("(further problems are counted, not printed)\n");
    std::fflush(stdout);
}

void BeginStep(const char* format, ...) {
    OutputLock lock;
    va_list args;
    va_start(args, format);
    vsnprintf(g_step, sizeof g_step, format, args);
    va_end(args);
    ++g_stepNumber;
    if (g_tracing) {
        std::printf("%llu: %s\n", static_cast<unsigned long long>(g_stepNumber), g_step);
        std::fflush(stdout);
    }
}

void SetTracing(bool on) { g_tracing = on; }

void Trace(const char* format, ...) {
    if (!g_tracing) return;
    OutputLock lock;
    va_list args;
    va_start(args, format);
    std::printf("    ");
    std::vprintf(format, args);
    std::printf("\n");
    va_end(args);
    std::fflush(stdout);
}

Totals CurrentTotals() { return Totals{g_operations.load(), g_faults.load(), g_problems.load()}; }

void PrintTotals(const Totals& totals) {
    std::printf("operations run:  %llu\n", static_cast<unsigned long long>(totals.operations));
    std::printf("faults injected: %llu\n", static_cast<unsigned long long>(totals.faults));
    std::printf("problems found:  %llu\n", static_cast<unsigned long long>(totals.problems));
    std::fflush(stdout);
}

const char* CurrentStepUnlocked() { return g_step; }

}  // namespace soak
