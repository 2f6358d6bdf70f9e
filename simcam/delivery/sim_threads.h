// The simulator's own threads: the ones that deliver notifications late or
// from elsewhere than the caller's thread.
//
// Each thread holds a reference on this library from its start to its very
// last instruction (it ends with FreeLibraryAndExitThread), so a caller that
// unloads the library while a delivery is pending does not pull the code out
// from under the thread. Nothing here is ever joined from DllMain: threads
// are joined only by WaitIdle, and at unload the handles are only closed.
#pragma once

#include <windows.h>

#include <functional>
#include <mutex>
#include <vector>

#include "unique_owner.h"

namespace simcam {

class SimThreads {
public:
    SimThreads() = default;
    ~SimThreads();
    SimThreads(const SimThreads&) = delete;
    SimThreads& operator=(const SimThreads&) = delete;

    // Runs `work` on a new thread, kept for WaitIdle. False when the system
    // refused a thread (`work` has not run).
    bool Start(std::function<void()> work);

    // Runs `work` on a new thread and returns once it has ended. False when
    // the system refused a thread (`work` has not run).
    static bool RunAndWait(std::function<void()> work);

    // Waits until every thread Start made has ended. A thread of the
    // simulator that calls this (from inside a callback) does not wait for
    // itself.
    void WaitIdle();

private:
    struct Running {
        common::UniqueHandle handle;
        DWORD id;
    };
    static common::UniqueHandle Launch(std::function<void()> work, DWORD* id);
    void CloseEndedLocked();

    std::mutex mutex_;
    std::vector<Running> running_;
};

}  // namespace simcam
