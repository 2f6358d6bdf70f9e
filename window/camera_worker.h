// The one thread that talks to the camera. A camera takes one call at a time
// over its one connection, and a second connection is refused, so every
// plug-in call of the window is a job run here in turn: commands (list,
// delete, capture, the plug-in's dialog, an import) in the order posted, and
// thumbnails, wanted by the grid as pictures come into view, only while no
// command waits. The window's own thread never calls the plug-in, so a slow
// camera never stops its painting.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <set>

#include "unique_owner.h"

class CameraWorker {
public:
    using Job = std::function<void()>;
    using ThumbnailJob = std::function<void(int index)>;

    CameraWorker();
    ~CameraWorker();
    CameraWorker(const CameraWorker&) = delete;
    CameraWorker& operator=(const CameraWorker&) = delete;

    // Starts the thread; `thumbnail` runs for each wanted picture index.
    // `starting` and `ending` run on the thread first and last (COM's set-up,
    // the connection's close).
    bool Start(Job starting, ThumbnailJob thumbnail, Job ending);
    // Runs the job in hand to its end, drops the others, runs `ending` and
    // waits for the thread.
    void Stop();

    void Post(Job command);

    // The grid wants this picture's thumbnail: the newest wish is served
    // first, and the oldest are forgotten past a bound, as the pictures they
    // were for have scrolled away. False when it is wanted or in hand already.
    bool WantThumbnail(int index);
    // The thumbnail in hand is delivered; the index may be wished again.
    void ThumbnailDelivered(int index);
    // Forgets every wish (the pictures were listed anew).
    void ForgetThumbnails();

    // No command waiting or running, no thumbnail wished or in hand.
    bool Idle() const;
    DWORD ThreadId() const { return threadId_; }

private:
    static DWORD WINAPI ThreadMain(void* self);
    void Loop();
    bool Take(Job* command, int* thumbnail);

    mutable CRITICAL_SECTION lock_;
    common::UniqueHandle wake_;
    common::UniqueHandle thread_;
    DWORD threadId_ = 0;
    bool stopping_ = false;
    bool running_ = false;
    std::deque<Job> commands_;
    std::deque<int> wished_;
    std::set<int> known_;  // wished or in hand
    Job starting_, ending_;
    ThumbnailJob thumbnail_;
};
