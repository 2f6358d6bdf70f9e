// CentreWindow with real windows on the virtual display, and the one-time
// USER32 probe behind VirtualScreenMetric. The probe's look-ups are replaced
// here, so a test chooses which names are missing and what GetSystemMetrics
// answers for the virtual screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "dialog/window_placement.h"

namespace {

using tessaly::CentreWindow;
using tessaly::MonitorProbeCalls;
using tessaly::ResetMonitorProbe;
using tessaly::VirtualScreenMetric;

// ---- the probe's stand-ins ----------------------------------------------------------

struct ProbeScript {
    bool user32Missing = false;
    std::string missingName;  // empty: every name is found
    std::vector<std::string> lookedUp;
    int virtualWidth = 0, virtualHeight = 0;  // what the found GetSystemMetrics answers
    std::vector<int> metricCalls;
};
ProbeScript g_probe;

int WINAPI ScriptedGetSystemMetrics(int metric) {
    g_probe.metricCalls.push_back(metric);
    switch (metric) {
        case SM_CXVIRTUALSCREEN:
            return g_probe.virtualWidth;
        case SM_CYVIRTUALSCREEN:
            return g_probe.virtualHeight;
        default:
            return 1000 + metric;
    }
}

HMODULE WINAPI ScriptedGetModuleHandle(LPCSTR name) { return g_probe.user32Missing ? nullptr : GetModuleHandleA(name); }

void WINAPI Placeholder() {}

FARPROC WINAPI ScriptedGetProcAddress(HMODULE, LPCSTR name) {
    g_probe.lookedUp.push_back(name);
    if (name == g_probe.missingName) return nullptr;
    if (std::string(name) == "GetSystemMetrics")
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&ScriptedGetSystemMetrics));
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&Placeholder));
}

const MonitorProbeCalls kScriptedProbe{&ScriptedGetModuleHandle, &ScriptedGetProcAddress};

const std::vector<std::string> kProbeOrder = {
    "GetSystemMetrics",    "MonitorFromWindow", "MonitorFromRect",     "MonitorFromPoint",
    "EnumDisplayMonitors", "GetMonitorInfoA",   "EnumDisplayDevicesA",
};

class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_probe = ProbeScript{};
        ResetMonitorProbe(&kScriptedProbe);
    }
    void TearDown() override { ResetMonitorProbe(nullptr); }
};

TEST_F(ProbeTest, WithEveryNameFoundTheFoundGetSystemMetricsAnswers) {
    g_probe.virtualWidth = 2048;
    g_probe.virtualHeight = 900;
    EXPECT_EQ(VirtualScreenMetric(SM_CXVIRTUALSCREEN), 2048);
    EXPECT_EQ(VirtualScreenMetric(SM_CYVIRTUALSCREEN), 900);
    EXPECT_EQ(VirtualScreenMetric(SM_CMONITORS), 1000 + SM_CMONITORS);
    EXPECT_EQ(g_probe.lookedUp, kProbeOrder);
    EXPECT_EQ(g_probe.metricCalls, (std::vector<int>{SM_CXVIRTUALSCREEN, SM_CYVIRTUALSCREEN, SM_CMONITORS}));
}

TEST_F(ProbeTest, ProbeRunsOnceForTheLifeOfTheModule) {
    VirtualScreenMetric(SM_CXVIRTUALSCREEN);
    VirtualScreenMetric(SM_CMONITORS);
    VirtualScreenMetric(SM_CYSCREEN);
    EXPECT_EQ(g_probe.lookedUp.size(), kProbeOrder.size());
}

// One missing name, at each place in the probe order.
class MissingNameTest : public ProbeTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(MissingNameTest, FirstMissingNameEndsTheProbeAndSingleScreenAnswersFollow) {
    g_probe.missingName = kProbeOrder[GetParam()];
    g_probe.virtualWidth = 4096;  // would show if the found function were used

    EXPECT_EQ(VirtualScreenMetric(SM_XVIRTUALSCREEN), 0);
    EXPECT_EQ(VirtualScreenMetric(SM_YVIRTUALSCREEN), 0);
    EXPECT_EQ(VirtualScreenMetric(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(VirtualScreenMetric(SM_CYVIRTUALSCREEN), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(VirtualScreenMetric(SM_CMONITORS), 1);
    EXPECT_EQ(VirtualScreenMetric(SM_SAMEDISPLAYFORMAT), 1);
    EXPECT_EQ(VirtualScreenMetric(SM_CYICON), GetSystemMetrics(SM_CYICON));

    const std::vector<std::string> upToMissing(kProbeOrder.begin(), kProbeOrder.begin() + GetParam() + 1);
    EXPECT_EQ(g_probe.lookedUp, upToMissing) << "names after the missing one are not looked up, nor is any "
                                                "name looked up again on later queries";
    EXPECT_TRUE(g_probe.metricCalls.empty()) << "nothing found by the failed probe is called";
}

INSTANTIATE_TEST_SUITE_P(EachName, MissingNameTest, ::testing::Range<std::size_t>(0, 7),
                         [](const ::testing::TestParamInfo<std::size_t>& info) { return kProbeOrder[info.param]; });

TEST_F(ProbeTest, WithoutUser32NothingIsLookedUpAndSingleScreenAnswersFollow) {
    g_probe.user32Missing = true;
    EXPECT_EQ(VirtualScreenMetric(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(VirtualScreenMetric(SM_CMONITORS), 1);
    EXPECT_TRUE(g_probe.lookedUp.empty());
}

TEST(SystemProbe, AnswersWhatUser32Answers) {
    ResetMonitorProbe(nullptr);
    EXPECT_EQ(VirtualScreenMetric(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(VirtualScreenMetric(SM_CYVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

// ---- CentreWindow ------------------------------------------------------------------

LRESULT CALLBACK PlainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

const char* PlainWindowClass() {
    static const char* name = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = PlainWindowProcedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TessalyPlacementTest";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassA(&wc);
        return "TessalyPlacementTest";
    }();
    return name;
}

// A top-level popup at exactly `r`, owned by `owner` (GetParent reports the
// owner of a popup). It never becomes the active window, so it takes no focus
// from dialogs that tests elsewhere show on the same display.
HWND MakeWindow(const RECT& r, HWND owner) {
    return CreateWindowExA(WS_EX_NOACTIVATE, PlainWindowClass(), "placement", WS_POPUP | WS_VISIBLE, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, owner, nullptr, GetModuleHandleA(nullptr), nullptr);
}

enum class Reference { Window, Minimised, None };

struct Placement {
    const char* what;
    Reference reference;
    RECT referenceRect;
    RECT window;
    int virtualWidth, virtualHeight;
    POINT expected;
};

void PrintTo(const Placement& value, std::ostream* out) { *out << value.what; }

class CentreWindowTest : public ProbeTest, public ::testing::WithParamInterface<Placement> {
protected:
    void TearDown() override {
        if (window != nullptr) DestroyWindow(window);
        if (reference != nullptr) DestroyWindow(reference);
        ProbeTest::TearDown();
    }
    HWND reference = nullptr;
    HWND window = nullptr;
};

TEST_P(CentreWindowTest, MovesTheWindowWithinTheLimitsAndKeepsItsSize) {
    const Placement& p = GetParam();
    g_probe.virtualWidth = p.virtualWidth;
    g_probe.virtualHeight = p.virtualHeight;
    if (p.reference != Reference::None) {
        reference = MakeWindow(p.referenceRect, nullptr);
        ASSERT_NE(reference, nullptr);
        if (p.reference == Reference::Minimised) {
            ShowWindow(reference, SW_SHOWMINNOACTIVE);
            ASSERT_TRUE(IsIconic(reference));
        }
    }
    window = MakeWindow(p.window, reference);
    ASSERT_NE(window, nullptr);
    RECT before = {};
    GetWindowRect(window, &before);
    ASSERT_EQ(before.left, p.window.left) << "the display placed the window where asked";
    ASSERT_EQ(before.right - before.left, p.window.right - p.window.left);

    CentreWindow(window);

    RECT after = {};
    GetWindowRect(window, &after);
    EXPECT_EQ(after.left, p.expected.x);
    EXPECT_EQ(after.top, p.expected.y);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_EQ(g_probe.metricCalls, (std::vector<int>{SM_CXVIRTUALSCREEN, SM_CYVIRTUALSCREEN}))
        << "the width limit is asked for first";
}

// The desktop of the test display is 1024 x 768. Sizes count one pixel more
// than the rectangle's extent: (10, 20)-(310, 220) is 301 x 201.
// One case a row or two, as the table reads best.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, CentreWindowTest,
    ::testing::Values(
        Placement{"CentredOverItsParent", Reference::Window, {0, 0, 1024, 768}, {10, 20, 310, 220}, 1024, 768,
                  {362, 284}},
        Placement{"AsWideAsTheVirtualScreenGoesToZero", Reference::Window, {0, 0, 600, 300}, {0, 0, 400, 100},
                  400, 300, {0, 100}},
        Placement{"BeyondTheRightLimitStopsOnePixelShort", Reference::Window, {600, 100, 1000, 300},
                  {0, 0, 200, 100}, 800, 600, {599, 150}},
        Placement{"BeyondTheBottomLimitStopsOnePixelShort", Reference::Window, {100, 500, 300, 760},
                  {0, 0, 100, 200}, 800, 600, {150, 399}},
        Placement{"LeftOfAndAboveTheScreenGoesToZero", Reference::Window, {-600, -500, -200, -100},
                  {0, 0, 200, 100}, 1024, 768, {0, 0}},
        Placement{"TallerThanTheVirtualScreenGoesToZero", Reference::Window, {0, 0, 400, 600}, {0, 0, 100, 300},
                  400, 250, {150, 0}},
        Placement{"MinimisedParentMeansTheDesktop", Reference::Minimised, {600, 400, 1000, 700},
                  {0, 0, 300, 200}, 1024, 768, {362, 284}},
        Placement{"NoParentMeansTheDesktop", Reference::None, {}, {0, 0, 300, 200}, 1024, 768, {362, 284}}),
    [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.what); });
// clang-format on

// A maximised host window already fills its screen; moving it would push its
// right and bottom edges off the screen while it stays maximised.
TEST_F(ProbeTest, CentreWindowLeavesAMaximisedWindowWhereItIs) {
    HWND window = CreateWindowExA(WS_EX_NOACTIVATE, PlainWindowClass(), "maximised", WS_OVERLAPPEDWINDOW, 100, 100, 300,
                                  200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(IsZoomed(window));
    RECT before = {};
    GetWindowRect(window, &before);

    CentreWindow(window);

    RECT after = {};
    GetWindowRect(window, &after);
    EXPECT_TRUE(EqualRect(&after, &before))
        << "moved to (" << after.left << ", " << after.top << ") from (" << before.left << ", " << before.top << ")";
    EXPECT_TRUE(IsZoomed(window));
    DestroyWindow(window);
}

TEST_F(ProbeTest, CentreWindowLeavesAHandleThatIsNoWindowAlone) {
    CentreWindow(nullptr);
    HWND gone = CreateWindowExA(0, PlainWindowClass(), "gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    CentreWindow(gone);
    EXPECT_TRUE(g_probe.metricCalls.empty());
}

}  // namespace
