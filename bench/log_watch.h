// The instant the simulator delivered a notification, as seen from outside:
// a thread of the benchmark watches the simulator's log grow, so that the
// line "notify(KIND, ...)" - written as soon as the module's callback has
// returned - can be given the time it appeared. The watch polls without
// sleeping, so the instant is late by one poll (microseconds) at most.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace bench {

class LogWatch {
public:
    // Clears the simulator's log and starts watching it; returns once the
    // watch is running.
    LogWatch();
    // Stops the watch (if Stop has not).
    ~LogWatch();
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

    void Stop();

    // After Stop: the counter ticks at which the log first held the whole
    // line that starts with `linePrefix`; false when no such line appeared.
    bool InstantOf(const std::string& linePrefix, int64_t* ticks) const;

private:
    struct Growth {
        int64_t ticks;
        int32_t length;
    };
    void Watch();

    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::vector<Growth> growth_;  // written by the watching thread until it is joined
    std::thread thread_;
};

}  // namespace bench
