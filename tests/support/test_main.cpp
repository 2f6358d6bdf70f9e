// main() of every GoogleTest program here: the tests run on a thread of
// their own, and the process ends only once no other thread of it is left.
//
// Under Wine, a process that exits while another of its threads is still
// alive, even one asleep in a wait, now and then dies of a segmentation fault
// in Wine's own teardown after every test has passed. GoogleTest leaves such
// a thread itself: the first SCOPED_TRACE or failure on a thread starts a
// watcher that waits for that thread to end, which for the main thread is the
// end of the process. With the tests on a thread of their own, that watcher
// ends once the tests' thread has; main waits for it, and for anything else
// still running (a late delivery of the simulated camera library), before it
// returns.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <set>
#include <vector>

#include "unique_owner.h"

namespace {

struct TestRun {
    int argc;
    char** argv;
    int result;
};

DWORD WINAPI RunTests(void* parameter) {
    auto* run = static_cast<TestRun*>(parameter);
    testing::InitGoogleTest(&run->argc, run->argv);
    run->result = RUN_ALL_TESTS();
    return 0;
}

// This process's threads other than the caller.
std::vector<DWORD> OtherThreads() {
    std::vector<DWORD> ids;
    const common::UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return ids;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId())
            ids.push_back(entry.th32ThreadID);
    }
    return ids;
}

// Waits until every other thread has ended, the ones that start meanwhile
// too. A thread that never ends keeps the program from ending, which CTest's
// time-out then reports; the lines written meanwhile say which thread it is.
void WaitForOtherThreads() {
    constexpr DWORD kReportEveryMs = 10000;
    std::set<DWORD> waited;
    for (bool found = true; found;) {
        found = false;
        for (const DWORD id : OtherThreads()) {
            if (!waited.insert(id).second) continue;
            found = true;
            const common::UniqueHandle thread(OpenThread(SYNCHRONIZE, FALSE, id));
            if (!thread) continue;  // ended since the snapshot
            while (WaitForSingleObject(thread.Get(), kReportEveryMs) == WAIT_TIMEOUT)
                std::fprintf(stderr, "test program: thread %lu is still running after the tests\n", id);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    TestRun run{argc, argv, 1};
    // Stack size 0: the program's own default, as the main thread has.
    common::UniqueHandle tests(CreateThread(nullptr, 0, &RunTests, &run, 0, nullptr));
    if (!tests) {
        std::fprintf(stderr, "test program: no thread for the tests (error %lu)\n", GetLastError());
        return 1;
    }
    WaitForSingleObject(tests.Get(), INFINITE);
    tests.Reset();
    WaitForOtherThreads();
    std::fflush(stdout);
    return run.result;
}
