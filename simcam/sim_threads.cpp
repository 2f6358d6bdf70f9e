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

SimThreads::~SimThreads() {
    for (const Running& thread : running_) {
        CloseHandle(thread.handle);
    }
}

HANDLE SimThreads::Launch(std::function<void()> work, DWORD* id) {
    HMODULE library = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCSTR>(&ThreadEntry), &library)) {
        return nullptr;
    }
    auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(work), library});
    HANDLE thread = CreateThread(nullptr, 0, &ThreadEntry, start.get(), 0, id);
    if (thread == nullptr) {
        FreeLibrary(library);
        return nullptr;
    }
    start.release();  // the thread owns it now
    return thread;
}

bool SimThreads::Start(std::function<void()> work) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Ten thousand captures in a row must not pile up ten thousand handles.
    CloseEndedLocked();
    // Room first: once the thread runs, keeping its handle must not fail.
    running_.reserve(running_.size() + 1);
    DWORD id = 0;
    HANDLE thread = Launch(std::move(work), &id);
    if (thread == nullptr) {
        return false;
    }
    running_.push_back({thread, id});
    return true;
}

bool SimThreads::RunAndWait(std::function<void()> work) {
    DWORD id = 0;
    HANDLE thread = Launch(std::move(work), &id);
    if (thread == nullptr) {
        return false;
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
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
                    waiting.push_back(*it);
                    it = running_.erase(it);
                }
            }
        }
        if (waiting.empty()) {
            return;
        }
        // Waited for without the lock: a thread that is delivering may call
        // into the library, and a callback may start further deliveries.
        for (const Running& thread : waiting) {
            WaitForSingleObject(thread.handle, INFINITE);
            CloseHandle(thread.handle);
        }
    }
}

void SimThreads::CloseEndedLocked() {
    for (auto it = running_.begin(); it != running_.end();) {
        if (WaitForSingleObject(it->handle, 0) == WAIT_OBJECT_0) {
            CloseHandle(it->handle);
            it = running_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace simcam
