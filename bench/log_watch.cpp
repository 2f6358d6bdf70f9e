#include "log_watch.h"

#include <windows.h>

#include "simcam_control.h"
#include "stopwatch.h"

namespace bench {

LogWatch::LogWatch() {
    SimCam_ClearLog();
    growth_.reserve(64);
    thread_ = std::thread([this] { Watch(); });
    while (!running_.load(std::memory_order_acquire)) std::this_thread::yield();
}

LogWatch::~LogWatch() { Stop(); }

void LogWatch::Stop() {
    stop_.store(true, std::memory_order_release);
    if (thread_.joinable()) thread_.join();
}

void LogWatch::Watch() {
    int32_t length = SimCam_ReadLog(nullptr, 0);
    running_.store(true, std::memory_order_release);
    while (!stop_.load(std::memory_order_acquire)) {
        // A short pause between polls keeps the log's lock free for the
        // thread that is about to write to it.
        for (int i = 0; i < 64; ++i) YieldProcessor();
        const int32_t now = SimCam_ReadLog(nullptr, 0);
        if (now != length) {
            length = now;
            growth_.push_back({Ticks(), now});
        }
    }
}

bool LogWatch::InstantOf(const std::string& linePrefix, int64_t* ticks) const {
    const int32_t size = SimCam_ReadLog(nullptr, 0);
    std::string log(static_cast<std::size_t>(size) + 1, '\0');
    SimCam_ReadLog(&log[0], size + 1);
    log.resize(static_cast<std::size_t>(size));

    std::size_t at = log.compare(0, linePrefix.size(), linePrefix) == 0 ? 0 : log.find("\n" + linePrefix);
    if (at == std::string::npos) return false;
    const std::size_t end = log.find('\n', at == 0 ? 0 : at + 1);
    if (end == std::string::npos) return false;
    const auto whole = static_cast<int32_t>(end + 1);
    for (const Growth& growth : growth_) {
        if (growth.length >= whole) {
            *ticks = growth.ticks;
            return true;
        }
    }
    return false;
}

}  // namespace bench
