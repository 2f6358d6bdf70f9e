// What the soak has seen: operations run, faults injected, problems found,
// and the step in hand, which every problem report names. Problems may be
// reported from the simulator's notification threads as well.
#pragma once

#include <cstdint>

namespace soak {

struct Totals {
    uint64_t operations;
    uint64_t faults;
    uint64_t problems;
};

void CountOperation();
void CountFaults(uint32_t count);

// Prints the problem with the current step and counts it.
void Problem(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

// Describes the step about to run (an export call and its arguments); kept
// until the next one. With tracing on, each step is printed as it starts.
void BeginStep(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
void SetTracing(bool on);
// With tracing on, prints one more line of the step in hand.
void Trace(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

Totals CurrentTotals();

// The three figures, one per line.
void PrintTotals(const Totals& totals);

// For the crash guard: the step text as it stands, without locking.
const char* CurrentStepUnlocked();

}  // namespace soak
