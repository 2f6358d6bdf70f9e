// File work done off the thread that runs the import: while the camera hands
// over the next picture, a writer thread writes the last one, flushes it to
// disk (the flush waits for the disk, as long as the download takes or
// longer), gives it its time and renames it onto its name. Only file work
// runs there; every call to the camera library and to the observer stays
// on the run's thread, which takes each outcome back in the pictures' order.
// Windows threads and a critical section, so that it builds with the
// compilers that have no std::thread.
#pragma once

#include <windows.h>

#include <deque>
#include <vector>

#include "unique_owner.h"

class WriteTask {
public:
    virtual ~WriteTask() = default;
    // On a writer thread, or on the caller's when no writer could start.
    virtual void Run() = 0;

private:
    friend class FileWriter;
    bool done_ = false;
};

class FileWriter {
public:
    // `threads` writers, started at once; none when the system starts none.
    explicit FileWriter(int threads);
    // Waits for every task handed over, then ends the writers.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Hands `task` over (it must live until it is done); tasks start in the
    // order they come. Without a writer it runs at once.
    void Submit(WriteTask* task);
    // Whether `task` is done, after waiting up to `milliseconds` for it.
    bool WaitFor(WriteTask* task, DWORD milliseconds);

private:
    static DWORD WINAPI Main(void* writer);
    void Work();
    CRITICAL_SECTION lock_;
    common::UniqueHandle queued_;    // a semaphore: one count a task, one an ending writer
    common::UniqueHandle finished_;  // set when any task is done
    std::deque<WriteTask*> queue_;
    std::vector<common::UniqueHandle> threads_;
};
