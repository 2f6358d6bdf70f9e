/*
 * Runs posted commands and wished thumbnails one at a time on a thread of its own, which sleeps on
 * an event while there is nothing to do. Callers change the queues under one lock and then set the
 * event; the loop takes one piece of work under the same lock and runs it with the lock released,
 * so a job may itself post another.
 */
#include "camera_worker.h"

#include <algorithm>

namespace {

// About a few screens of thumbnails; a wish older than that is for a picture
// long scrolled past, and it comes again should the picture come back.
constexpr std::size_t kMaxWishes = 256;

class Locked {
public:
    explicit Locked(CRITICAL_SECTION* lock) : lock_(lock) { EnterCriticalSection(lock_); }
    ~Locked() { LeaveCriticalSection(lock_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CRITICAL_SECTION* lock_;
};

}  // namespace

CameraWorker::CameraWorker() { InitializeCriticalSection(&lock_); }

CameraWorker::~CameraWorker() {
    Stop();
    DeleteCriticalSection(&lock_);
}

bool CameraWorker::Start(Job starting, ThumbnailJob thumbnail, Job ending) {
    // The jobs are in place before the thread exists, since Loop reads them without the lock.
    starting_ = std::move(starting);
    thumbnail_ = std::move(thumbnail);
    ending_ = std::move(ending);
    // Auto-reset: a signal set between Take and the wait stays set, so work added in that gap
    // still wakes the loop.
    wake_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!wake_) return false;
    thread_.Reset(CreateThread(nullptr, 0, &CameraWorker::ThreadMain, this, 0, &threadId_));
    return static_cast<bool>(thread_);
}

// Not to be called from a job, which would then wait for its own thread.
void CameraWorker::Stop() {
    if (!thread_) return;
    {
        Locked hold(&lock_);
        stopping_ = true;
        commands_.clear();
        wished_.clear();
        known_.clear();
    }
    SetEvent(wake_.Get());
    WaitForSingleObject(thread_.Get(), INFINITE);
    thread_.Reset();
}

void CameraWorker::Post(Job command) {
    {
        Locked hold(&lock_);
        if (stopping_) return;
        commands_.push_back(std::move(command));
    }
    SetEvent(wake_.Get());
}

bool CameraWorker::WantThumbnail(int index) {
    {
        Locked hold(&lock_);
        if (stopping_ || !known_.insert(index).second) return false;
        wished_.push_front(index);
        // The 257th waiting wish pushes out the one at the back, the oldest. It leaves known_ too,
        // or it would count as wished for ever and be refused later.
        while (wished_.size() > kMaxWishes) {
            known_.erase(wished_.back());
            wished_.pop_back();
        }
    }
    SetEvent(wake_.Get());
    return true;
}

void CameraWorker::ThumbnailDelivered(int index) {
    Locked hold(&lock_);
    known_.erase(index);
}

void CameraWorker::ForgetThumbnails() {
    Locked hold(&lock_);
    wished_.clear();
    known_.clear();
}

bool CameraWorker::Idle() const {
    Locked hold(&lock_);
    return commands_.empty() && known_.empty() && !running_;
}

DWORD WINAPI CameraWorker::ThreadMain(void* self) {
    static_cast<CameraWorker*>(self)->Loop();
    return 0;
}

// False only when stopping. True with both outputs untouched means there is no work, and Loop then
// waits. The running mark of the last job is cleared here.
bool CameraWorker::Take(Job* command, int* thumbnail) {
    Locked hold(&lock_);
    running_ = false;
    if (stopping_) return false;
    if (!commands_.empty()) {
        *command = std::move(commands_.front());
        commands_.pop_front();
        running_ = true;
    } else if (!wished_.empty()) {
        *thumbnail = wished_.front();
        wished_.pop_front();
        running_ = true;
    }
    return true;
}

void CameraWorker::Loop() {
    if (starting_) starting_();
    for (;;) {
        Job command;
        int thumbnail = -1;
        if (!Take(&command, &thumbnail)) break;
        if (command) {
            command();
        } else if (thumbnail >= 0) {
            thumbnail_(thumbnail);
        } else {
            WaitForSingleObject(wake_.Get(), INFINITE);
        }
    }
    if (ending_) ending_();
}
