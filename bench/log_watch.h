// The instant the simulator delivered a notification, as seen from outside:
// a thread of the benchmark watches the simulator's log, so that the line
// "notify(KIND, ...)" - written as soon as the module's callback has
// returned - can be given the time it appeared.
//
// The log is guarded by a lock that the callers of the library take too, so
// the watch looks only every ten microseconds (spinning, not sleeping, in
// between: a sleep would make it late by a scheduler's tick) and ends as
// soon as it has seen its line. On a machine short of processors the watch
// can still miss the moment; Missed() then says so, and the caller leaves
// that sample out rather than take a late instant for the right one.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace bench {

class LogWatch {
public:
    // Clears the simulator's log and starts watching it for a line that
    // starts with `linePrefix`; returns once the watch is running.
    explicit LogWatch(std::string linePrefix);
    // Stops the watch (if Stop has not).
    ~LogWatch();
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

    void Stop();

    // After Stop: the counter ticks at which the log was first seen holding
    // the whole line; false when it never appeared.
    bool Instant(int64_t* ticks) const;
    // After Stop: the line is in the log, but the watch did not see it arrive.
    bool Missed() const noexcept { return missed_; }

private:
    void Watch();
    bool LogHoldsLine() const;

    const std::string linePrefix_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    bool seen_ = false;  // written by the watching thread until it is joined
    bool missed_ = false;
    int64_t instant_ = 0;
    std::thread thread_;
};

}  // namespace bench
