#include "sim_threads.h"

#include <memory>
#include <utility>

namespace simcam {

namespace {

struct ThreadStart {
    std::function<void()> work;
    HMODULE library;
};

DWORD WINAPI ThreadEntry(void* parameter) {
    HMODULE library;
    {
        std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
        library = start->library;
        try {
            start->work();
        } catch (...) {
            // A delivery that fails ends its thread; nothing is left to report to.
        }
    }
    FreeLibraryAndExitThread(library, 0);
}

}  // namespace

SimThreads::~SimThreads() = default;

common::UniqueHandle SimThreads::Launch(std::function<void()> work, DWORD* id) {
    common::UniqueModule library;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&ThreadEntry),
                            library.Receive()))
        return {};
    auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(work), library.Get()});
    common::UniqueHandle thread(CreateThread(nullptr, 0, &ThreadEntry, start.get(), 0, id));
    if (!thread) return {};
    // The thread owns both now, and gives the reference back as it ends.
    static_cast<void>(library.Detach());
    start.release();
    return thread;
}

bool SimThreads::Start(std::function<void()> work) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Ten thousand captures in a row must not pile up ten thousand handles.
    CloseEndedLocked();
    // Room first: once the thread runs, keeping its handle must not fail.
    running_.reserve(running_.size() + 1);
    DWORD id = 0;
    common::UniqueHandle thread = Launch(std::move(work), &id);
    if (!thread) return false;
    running_.push_back({std::move(thread), id});
    return true;
}

bool SimThreads::RunAndWait(std::function<void()> work) {
    DWORD id = 0;
    const common::UniqueHandle thread = Launch(std::move(work), &id);
    if (!thread) return false;
    WaitForSingleObject(thread.Get(), INFINITE);
    return true;
}

void SimThreads::WaitIdle() {
    const DWORD self = GetCurrentThreadId();
    for (;;) {
        std::vector<Running> waiting;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            for (auto it = running_.begin(); it != running_.end();) {
                if (it->id == self) {
                    ++it;
                } else {
                    waiting.push_back(std::move(*it));
                    it = running_.erase(it);
                }
            }
        }
        if (waiting.empty()) return;
        // Waited for without the lock: a thread that is delivering may call
        // into the library, and a callback may start further deliveries.
        for (const Running& thread : waiting) WaitForSingleObject(thread.handle.Get(), INFINITE);
    }
}

void SimThreads::CloseEndedLocked() {
    for (auto it = running_.begin(); it != running_.end();)
        if (WaitForSingleObject(it->handle.Get(), 0) == WAIT_OBJECT_0)
            it = running_.erase(it);
        else
            ++it;
}

}  // namespace simcam
