#include "file_writer.h"

#include <climits>

FileWriter::FileWriter(int threads)
    : queued_(CreateSemaphoreW(nullptr, 0, LONG_MAX, nullptr)),
      finished_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    InitializeCriticalSection(&lock_);
    if (!queued_ || !finished_) return;
    for (int i = 0; i < threads; ++i) {
        std::unique_ptr<Writer> writer(new Writer);
        writer->owner = this;
        writer->turnCame.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (!writer->turnCame) break;
        writer->thread.Reset(CreateThread(nullptr, 0, &FileWriter::Main, writer.get(), 0, nullptr));
        if (!writer->thread) break;
        writers_.push_back(std::move(writer));
    }
}

FileWriter::~FileWriter() {
    // Each writer ends at a count it finds with the queue empty, so every
    // task handed over is done first.
    if (!writers_.empty()) ReleaseSemaphore(queued_.Get(), static_cast<LONG>(writers_.size()), nullptr);
    for (const std::unique_ptr<Writer>& writer : writers_) WaitForSingleObject(writer->thread.Get(), INFINITE);
    DeleteCriticalSection(&lock_);
}

DWORD WINAPI FileWriter::Main(void* writer) {
    Writer* self = static_cast<Writer*>(writer);
    self->owner->Work(self);
    return 0;
}

void FileWriter::Work(Writer* self) {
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
        task->Write();
        // Tasks leave the queue in their order, and a writer holds one at a
        // time: every earlier task is with a writer already, none of them
        // waits for a later one, so the turn always comes.
        AwaitTurn(self, task->turn_);
        task->Publish();
        End(task);
    }
}

void FileWriter::AwaitTurn(Writer* self, unsigned long turn) {
    EnterCriticalSection(&lock_);
    while (ended_ != turn) {
        self->waitsFor = turn;
        self->waiting = true;
        LeaveCriticalSection(&lock_);
        WaitForSingleObject(self->turnCame.Get(), INFINITE);
        EnterCriticalSection(&lock_);
    }
    self->waiting = false;
    LeaveCriticalSection(&lock_);
}

void FileWriter::End(WriteTask* task) {
    EnterCriticalSection(&lock_);
    task->done_ = true;
    ++ended_;
    // Only the writer holding the next task is woken.
    for (const std::unique_ptr<Writer>& writer : writers_) {
        if (!writer->waiting || writer->waitsFor != ended_) continue;
        writer->waiting = false;
        SetEvent(writer->turnCame.Get());
    }
    LeaveCriticalSection(&lock_);
    SetEvent(finished_.Get());
}

void FileWriter::Submit(WriteTask* task) {
    EnterCriticalSection(&lock_);
    task->done_ = false;
    task->turn_ = submitted_++;
    if (!writers_.empty()) queue_.push_back(task);
    LeaveCriticalSection(&lock_);
    if (!writers_.empty()) {
        ReleaseSemaphore(queued_.Get(), 1, nullptr);
        return;
    }
    task->Write();
    task->Publish();
    End(task);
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
