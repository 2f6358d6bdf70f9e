// Watches the COM task allocator for a test: which blocks are live, which
// releases hit a block that is no longer live, and allocations made to fail.
//
// The plug-in and the camera library hand each other task-allocator blocks,
// so every block either side makes while the spy is registered is tracked
// until it is released. A release of a tracked block that was already
// released (and not handed out again since) is counted as a double release
// and kept away from the heap, so the test sees the count instead of a
// corrupted heap. Blocks made before the spy was registered are passed
// through untracked.
//
// One spy at a time per process: construct it after anything whose blocks
// the test should not count (DCP_Init's model entry, for one).
#pragma once

#include <cstddef>

class MallocSpy {
public:
    // Registers the spy; Registered() tells whether that worked.
    MallocSpy();
    // Revokes it. Blocks still live keep the spy's record alive until they go.
    ~MallocSpy();
    MallocSpy(const MallocSpy&) = delete;
    MallocSpy& operator=(const MallocSpy&) = delete;

    bool Registered() const;

    // Blocks allocated under the spy and not yet released.
    std::size_t LiveBlocks() const;
    bool IsLive(const void* block) const;

    // Releases of a block that had already been released.
    std::size_t DoubleReleases() const;

    // Allocations (including reallocations) seen so far, failed ones too.
    std::size_t Allocations() const;

    // Makes the nth allocation from now fail (1 = the next one); 0 disarms.
    void FailAllocation(std::size_t nth);
    // Whether the armed failure has happened.
    bool FailureHappened() const;

private:
    class Spy;
    Spy* spy_;
    bool registered_;
};
