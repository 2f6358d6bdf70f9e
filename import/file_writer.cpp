#include "file_writer.h"

#include <climits>

FileWriter::FileWriter(int threads)
    : queued_(CreateSemaphoreW(nullptr, 0, LONG_MAX, nullptr)),
      finished_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    InitializeCriticalSection(&lock_);
    if (!queued_ || !finished_) return;
    for (int i = 0; i < threads; ++i) {
        common::UniqueHandle thread(CreateThread(nullptr, 0, &FileWriter::Main, this, 0, nullptr));
        if (!thread) break;
        threads_.push_back(std::move(thread));
    }
}

FileWriter::~FileWriter() {
    // Each writer ends at a count it finds with the queue empty, so every
    // task handed over is done first.
    if (!threads_.empty()) ReleaseSemaphore(queued_.Get(), static_cast<LONG>(threads_.size()), nullptr);
    for (const common::UniqueHandle& thread : threads_) WaitForSingleObject(thread.Get(), INFINITE);
    DeleteCriticalSection(&lock_);
}

DWORD WINAPI FileWriter::Main(void* writer) {
    static_cast<FileWriter*>(writer)->Work();
    return 0;
}

void FileWriter::Work() {
    for (;;) {
        WaitForSingleObject(queued_.Get(), INFINITE);
        EnterCriticalSection(&lock_);
        WriteTask* task = nullptr;
        if (!queue_.empty()) {
            task = queue_.front();
            queue_.pop_front();
        }
        LeaveCriticalSection(&lock_);
        if (task == nullptr) return;
        task->Run();
        EnterCriticalSection(&lock_);
        task->done_ = true;
        LeaveCriticalSection(&lock_);
        SetEvent(finished_.Get());
    }
}

void FileWriter::Submit(WriteTask* task) {
    if (threads_.empty()) {
        task->Run();
        task->done_ = true;
        return;
    }
    EnterCriticalSection(&lock_);
    task->done_ = false;
    queue_.push_back(task);
    LeaveCriticalSection(&lock_);
    ReleaseSemaphore(queued_.Get(), 1, nullptr);
}

bool FileWriter::WaitFor(WriteTask* task, DWORD milliseconds) {
    const DWORD started = GetTickCount();
    for (;;) {
        EnterCriticalSection(&lock_);
        const bool done = task->done_;
        LeaveCriticalSection(&lock_);
        if (done) return true;
        const DWORD waited = GetTickCount() - started;
        if (waited >= milliseconds) return false;
        // Any task's end wakes the wait; it looks again at its own.
        WaitForSingleObject(finished_.Get(), milliseconds - waited);
    }
}
