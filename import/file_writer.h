// File work done off the thread that runs the import: while the camera hands
// over the next pictures, writer threads write the earlier ones and flush
// them to disk (a flush waits for the disk, as long as a download takes or
// longer, and several waiting at once overlap), then, one at a time and in
// the pictures' order, give each its time and rename it onto its name. A
// file thus comes out only after every earlier one has (renamed, or
// failed), so whether a picture is saved never depends on which writer was
// quicker. Only file work runs there; every call to the camera library and
// to the observer stays on the run's thread, which takes each outcome back
// in the pictures' order. Windows threads, events and a critical section,
// so that it builds with the compilers that have no std::thread.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <vector>

#include "unique_owner.h"

class WriteTask {
public:
    virtual ~WriteTask() = default;
    // On a writer thread, beside other tasks' Write (on the caller's when
    // no writer could start).
    virtual void Write() = 0;
    // On the same thread after Write, once every task handed over earlier
    // has ended: what makes the work seen (a rename onto a name) goes here,
    // one task at a time, in the order they came.
    virtual void Publish() = 0;

private:
    friend class FileWriter;
    unsigned long turn_ = 0;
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

    // Hands `task` over (it must live until it is done); tasks leave the
    // queue and end in the order they come. Without a writer it runs at once.
    void Submit(WriteTask* task);
    // Whether `task` is done, after waiting up to `milliseconds` for it.
    bool WaitFor(WriteTask* task, DWORD milliseconds);

private:
    struct Writer {
        FileWriter* owner = nullptr;
        common::UniqueHandle thread;
        common::UniqueHandle turnCame;  // set when the turn it waits for has come
        unsigned long waitsFor = 0;
        bool waiting = false;
    };
    static DWORD WINAPI Main(void* writer);
    void Work(Writer* self);
    void AwaitTurn(Writer* self, unsigned long turn);
    void End(WriteTask* task);
    CRITICAL_SECTION lock_;
    common::UniqueHandle queued_;    // a semaphore: one count a task, one an ending writer
    common::UniqueHandle finished_;  // set when any task is done
    std::deque<WriteTask*> queue_;
    unsigned long submitted_ = 0;  // turns handed out
    unsigned long ended_ = 0;      // tasks ended: the turn of the next to publish
    std::vector<std::unique_ptr<Writer>> writers_;
};
