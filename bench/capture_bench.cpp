// Capture: how soon DCP_TakePicture returns once the simulator's own thread
// has delivered the captured notification (the module polls its flag every
// 10 ms), and what 10,000 captures in a row cost as the picture table grows
// by one entry each time.
#include "benchmarks.h"
#include "log_watch.h"
#include "simcam_control.h"
#include "stopwatch.h"

namespace bench {

namespace {

constexpr double kPollMs = 10.0;
constexpr int32_t kStartPictures = 3;
// The simulator draws each of its four sample images the first time a
// capture shows it, tens of milliseconds on the caller's thread in the calls
// that follow the wait; as many captures beforehand keep that out of the
// times.
constexpr int kSampleWarmUp = 4;

// Delays of the simulator's notification thread: ten whole milliseconds in a
// stride that visits each of them in turn, so that the notification falls on
// every phase of the module's 10 ms poll (the poll starts when StartCapture
// returns).
int32_t DelayFor(int capture) { return 20 + (capture * 3) % 10; }

// One capture, which must succeed and take index `expected`; its record is
// released. `returned` receives the instant DCP_TakePicture returned.
bool CaptureAt(const BenchSession& session, int32_t expected, int64_t* returned, std::string* failure) {
    DCP_CaptureResult result = {};
    const DCP_Status status = session.plugin().TakePicture(session.connection(), &result);
    *returned = Ticks();
    if (result.record != nullptr) static_cast<void>(session.plugin().FreeFileInfo(result.record));
    if (status == DCP_OK && result.index == expected && result.record != nullptr) return true;
    *failure = Format("the capture that was to take index %d returned %d with index %d", static_cast<int>(expected),
                      static_cast<int>(status), static_cast<int>(result.index));
    return false;
}

// The table holds exactly `count` entries: index `count` is served and
// `count` + 1 is refused as out of range.
bool TableHolds(const BenchSession& session, int32_t count) {
    DCP_FileInfo* record = nullptr;
    const DCP_Status last = session.plugin().GetFileInfo(session.connection(), count, 0, &record);
    if (record != nullptr) static_cast<void>(session.plugin().FreeFileInfo(record));
    record = nullptr;
    const DCP_Status beyond = session.plugin().GetFileInfo(session.connection(), count + 1, 0, &record);
    if (record != nullptr) static_cast<void>(session.plugin().FreeFileInfo(record));
    return last == DCP_OK && beyond == DCP_BAD_PARAM;
}

// A small camera, listed, and the simulator's sample images drawn; returns
// the picture count the table then holds, or 0.
int32_t PrepareCamera(const BenchSession& session, std::string* failure) {
    FillCamera(kStartPictures, 64 * 1024, 4 * 1024);
    if (!session.InstallTable(kStartPictures)) {
        *failure = "the listing before the captures failed";
        return 0;
    }
    SimCam_SetCaptureDelivery(SIM_CAPTURE_INSIDE_START, 0);
    int32_t count = kStartPictures;
    int64_t returned = 0;
    for (int i = 0; i < kSampleWarmUp; ++i) {
        if (!CaptureAt(session, ++count, &returned, failure)) return 0;
    }
    return count;
}

bool BenchLatency(const BenchSession& session, const BenchPlan& plan, FigureTable& figures, std::string* failure) {
    int32_t count = PrepareCamera(session, failure);
    if (count == 0) return false;
    std::vector<double> latency;
    std::vector<double> lateness;  // the notification's instant past call start + delay
    std::vector<double> sleeps;
    int missed = 0;
    for (int i = 0; i < plan.captureLatencyCount; ++i) {
        const int32_t delay = DelayFor(i);
        SimCam_SetCaptureDelivery(SIM_CAPTURE_OWN_THREAD, delay);
        LogWatch watch("notify(1,");
        const int64_t start = Ticks();
        int64_t returned = 0;
        const bool ok = CaptureAt(session, ++count, &returned, failure);
        watch.Stop();
        SimCam_WaitIdle();
        if (!ok) return false;

        // The module's poll sleeps with Sleep(10): how long that takes on this
        // machine, measured between the captures on the same thread.
        const int64_t sleepStart = Ticks();
        Sleep(10);
        sleeps.push_back(MsBetween(sleepStart, Ticks()));

        int64_t notified = 0;
        if (!watch.Instant(&notified)) {
            if (!watch.Missed()) {
                *failure = Format("capture %d returned without the captured notification", i + 1);
                return false;
            }
            ++missed;
            continue;
        }
        latency.push_back(MsBetween(notified, returned));
        lateness.push_back(MsBetween(start, notified) - delay);
    }
    SimCam_SetCaptureDelivery(SIM_CAPTURE_INSIDE_START, 0);
    if (latency.empty() || missed > plan.captureLatencyCount / 10) {
        // The quick run shows that every benchmark runs to its end; how often
        // a busy machine hides the instant from the watch says nothing about
        // the module, so only the full run, whose figures are read, refuses.
        if (plan.quick) {
            figures.Add("notification to return", "not measured",
                        Format("the instant was missed in %d of %d captures: the machine is busy", missed,
                               plan.captureLatencyCount));
            return true;
        }
        *failure = Format("the notification's instant was missed in %d of %d captures: the machine is too busy", missed,
                          plan.captureLatencyCount);
        return false;
    }

    // Each capture sleeps on until its next poll, so the latency spreads over
    // one poll period: about half of it in the middle, one period at worst -
    // as long as Sleep(10) itself takes 10 ms.
    const double median = Median(latency);
    const double worst = Worst(latency);
    const auto n = static_cast<int>(latency.size());
    figures.Add(Format("notification to return, median of %d", n), Format("%.2f ms", median),
                "vs. the 10 ms poll: about 5 ms expected");
    figures.Add(Format("notification to return, 95th percentile of %d", n), Format("%.2f ms", Percentile(latency, 95)));
    figures.AddGoal(Format("notification to return, worst of %d", n), Format("%.2f ms", worst), "<= 10 ms (one poll)",
                    worst <= kPollMs, !plan.quick);
    figures.Add(
        Format("Sleep(10) on this thread, median / 95th percentile / worst of %d", static_cast<int>(sleeps.size())),
        Format("%.2f / %.2f / %.2f ms", Median(sleeps), Percentile(sleeps, 95), Worst(sleeps)));
    // The poll's promise is one sleep, not ten milliseconds: a notification
    // that lands just after a look at the flag waits out a whole Sleep(10),
    // which the system may stretch. So the worst is also set beside the
    // longest Sleep(10) measured alongside, on the same thread.
    const double sleepRatio = worst / Worst(sleeps);
    figures.AddGoal("worst notification to return / worst Sleep(10)", Format("%.3f", sleepRatio),
                    "<= 1 (at most one sleep)", sleepRatio <= 1.0, !plan.quick);
    figures.Add("simulator's delivery past its set delay, median", Format("%.2f ms", Median(lateness)),
                "(why the instant is observed, not assumed)");
    if (missed > 0) {
        figures.Add("captures left out: notification instant not seen", Format("%d", missed));
    }
    return true;
}

bool BenchInARow(const BenchSession& session, const BenchPlan& plan, FigureTable& figures, std::string* failure) {
    const int32_t before = PrepareCamera(session, failure);
    if (before == 0) return false;
    const int total = plan.capturesInARow;
    const int stretch = total / 10;  // the first and the last tenth are compared
    std::vector<double> perCapture;
    perCapture.reserve(static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i) {
        // The simulator's log would otherwise grow by a few megabytes over
        // the run; it is emptied outside the time.
        if (i % 100 == 0) SimCam_ClearLog();
        const int64_t start = Ticks();
        int64_t returned = 0;
        if (!CaptureAt(session, before + i + 1, &returned, failure)) return false;
        perCapture.push_back(MsBetween(start, returned));
    }
    if (!TableHolds(session, before + total)) {
        *failure = "after the captures in a row the picture table does not hold one entry per capture";
        return false;
    }

    double sum = 0;
    for (double ms : perCapture) sum += ms;
    const std::vector<double> first(perCapture.begin(), perCapture.begin() + stretch);
    const std::vector<double> last(perCapture.end() - stretch, perCapture.end());
    figures.Add(Format("%d captures in a row (captured inside StartCapture)", total),
                Format("%.1f ms, %.1f us per capture", sum, sum * 1000.0 / total),
                "table grows by one each time: checked");
    figures.Add(Format("median capture, first %d vs. last %d", stretch, stretch),
                Format("%.1f us vs. %.1f us", Median(first) * 1000.0, Median(last) * 1000.0));
    return true;
}

}  // namespace

bool BenchCapture(const BenchSession& session, const BenchPlan& plan, FigureTable& figures, std::string* failure) {
    figures.Area("Capture (DCP_TakePicture)");
    return BenchLatency(session, plan, figures, failure) && BenchInARow(session, plan, figures, failure);
}

}  // namespace bench
