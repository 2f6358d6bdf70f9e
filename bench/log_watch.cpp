#include "log_watch.h"

#include <windows.h>

#include <utility>

#include "simcam_control.h"
#include "stopwatch.h"

namespace bench {

namespace {
constexpr double kLookEveryMs = 0.01;
}  // namespace

LogWatch::LogWatch(std::string linePrefix) : linePrefix_(std::move(linePrefix)) {
    SimCam_ClearLog();
    thread_ = std::thread([this] { Watch(); });
    while (!running_.load(std::memory_order_acquire)) std::this_thread::yield();
}

LogWatch::~LogWatch() { Stop(); }

void LogWatch::Stop() {
    stop_.store(true, std::memory_order_release);
    if (!thread_.joinable()) return;
    thread_.join();
    missed_ = !seen_ && LogHoldsLine();
}

bool LogWatch::Instant(int64_t* ticks) const {
    if (seen_) *ticks = instant_;
    return seen_;
}

void LogWatch::Watch() {
    const auto lookEvery = static_cast<int64_t>(kLookEveryMs * TicksPerMs()) + 1;
    int32_t length = SimCam_ReadLog(nullptr, 0);
    running_.store(true, std::memory_order_release);
    int64_t nextLook = Ticks();
    while (!stop_.load(std::memory_order_acquire)) {
        const int64_t now = Ticks();
        if (now < nextLook) {
            YieldProcessor();
            continue;
        }
        nextLook = now + lookEvery;
        const int32_t grown = SimCam_ReadLog(nullptr, 0);
        if (grown == length) continue;
        length = grown;
        if (LogHoldsLine()) {
            instant_ = now;
            seen_ = true;
            return;
        }
    }
}

bool LogWatch::LogHoldsLine() const {
    const std::string log = SimCamLogText();
    // A line that starts the log or follows a newline, and is complete.
    std::size_t at = log.compare(0, linePrefix_.size(), linePrefix_) == 0 ? 0 : log.find("\n" + linePrefix_);
    if (at == std::string::npos) return false;
    if (at != 0) ++at;
    return log.find('\n', at) != std::string::npos;
}

}  // namespace bench
