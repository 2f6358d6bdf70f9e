// DCP_ShowPlugInDialog with real windows on the virtual display: what
// appears, what ends it, and how the host's window is placed.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "plugin_under_test.h"

namespace {

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin.Load()) << "Tessaly.tpx must sit beside the test program"; }
    void TearDown() override { plugin.Unload(); }
    PluginUnderTest plugin;
};

// Counts the windows the calling thread creates while it lives.
class WindowCreations {
public:
    WindowCreations() {
        count_ = 0;
        hook_ = SetWindowsHookExA(WH_CBT, &Hook, nullptr, GetCurrentThreadId());
    }
    ~WindowCreations() { UnhookWindowsHookEx(hook_); }
    bool Hooked() const { return hook_ != nullptr; }
    int Count() const { return count_; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) ++count_;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline int count_ = 0;
    HHOOK hook_ = nullptr;
};

std::string TextOf(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// ---- refused calls -----------------------------------------------------------

class BeforeInitTest : public DialogTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(BeforeInitTest, EveryModeIsRefusedWithoutAWindow) {
    HostWindow host(10, 20, 300, 200);
    WindowCreations creations;
    ASSERT_TRUE(creations.Hooked());
    EXPECT_EQ(plugin.ShowPlugInDialog(host.Handle(), GetParam()), DCP_ERROR);
    EXPECT_EQ(creations.Count(), 0);
    EXPECT_TRUE(host.Moves().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, BeforeInitTest, ::testing::Values(-3, -2, -1, 0, 1, 2, INT_MIN));

class BadModeTest : public DialogTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(BadModeTest, ModeOutsideItsRangeIsRefusedWithoutAWindow) {
    ASSERT_EQ(plugin.Init(nullptr), DCP_OK);
    HostWindow host(10, 20, 300, 200);
    WindowCreations creations;
    ASSERT_TRUE(creations.Hooked());
    EXPECT_EQ(plugin.ShowPlugInDialog(host.Handle(), GetParam()), DCP_BAD_PARAM);
    EXPECT_EQ(creations.Count(), 0);
    EXPECT_TRUE(host.Moves().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, BadModeTest, ::testing::Values(-3, 2, INT_MIN, INT_MAX));

// ---- what appears --------------------------------------------------------------

struct ShownControl {
    std::string windowClass;
    WORD id;
    std::string text;
};

struct SeenDialog {
    std::string caption;
    HWND owner = nullptr;
    std::vector<ShownControl> controls;
    bool hasIcon = false;
    int focusId = 0;
};

SeenDialog Look(HWND dialog) {
    SeenDialog seen;
    seen.caption = TextOf(dialog);
    seen.owner = GetWindow(dialog, GW_OWNER);
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const bool isIcon = (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && ClassOf(child) == "Static";
        if (isIcon) seen.hasIcon = SendMessageA(child, STM_GETICON, 0, 0) != 0;
        seen.controls.push_back({ClassOf(child), static_cast<WORD>(GetDlgCtrlID(child)), isIcon ? "" : TextOf(child)});
    }
    seen.focusId = GetDlgCtrlID(FocusOf(dialog));
    return seen;
}

class ValidModeTest : public DialogTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ValidModeTest, ShowsTheGeneralDialogUntilOk) {
    ASSERT_EQ(plugin.Init(nullptr), DCP_OK);
    HostWindow host(10, 20, 300, 200);
    SeenDialog seen;
    DialogRun run = RunDialog(plugin, host.Handle(), GetParam(), [&](HWND dialog) { seen = Look(dialog); });

    ASSERT_TRUE(run.appeared);
    EXPECT_EQ(run.status, DCP_OK);
    EXPECT_FALSE(run.endedBeforeOk);
    EXPECT_EQ(seen.caption, "General");
    EXPECT_EQ(seen.owner, host.Handle());
    const std::vector<std::pair<std::string, WORD>> expected = {
        {"Button", 0xFFFF}, {"Static", 0xFFFF}, {"Static", 0xFFFF}, {"Static", 0xFFFF}, {"Button", 1000}, {"Button", 1},
    };
    ASSERT_EQ(seen.controls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen.controls[i].windowClass, expected[i].first) << "control " << i + 1;
        EXPECT_EQ(seen.controls[i].id, expected[i].second) << "control " << i + 1;
    }
    EXPECT_EQ(seen.controls[0].text, "Plug-in for Digita Enabled Cameras");
    EXPECT_EQ(seen.controls[1].text, "Tessaly 1.0.0.26");
    EXPECT_EQ(seen.controls[3].text, "Digita Enabled Camera");
    EXPECT_EQ(seen.controls[4].text, "Camera Settings");
    EXPECT_EQ(seen.controls[5].text, "OK");
    EXPECT_TRUE(seen.hasIcon) << "icon 102 is shown";
    EXPECT_EQ(seen.focusId, 1000) << "the focus starts on Camera Settings";
}

INSTANTIATE_TEST_SUITE_P(Modes, ValidModeTest, ::testing::Values(-2, -1, 0, 1));

// ---- only OK ends it -------------------------------------------------------------

struct CloseAttempt {
    const char* what;
    void (*act)(HWND dialog);
};

void SendCommand(HWND dialog, WORD id) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0, SMTO_ABORTIFHUNG, 5000, &ignored);
}

void SendSysCommand(HWND dialog, WPARAM command, LPARAM where) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(dialog, WM_SYSCOMMAND, command, where, SMTO_ABORTIFHUNG, 5000, &ignored);
}

void PrintTo(const CloseAttempt& value, std::ostream* out) { *out << value.what; }

const CloseAttempt kCloseAttempts[] = {
    {"EscapeKey", [](HWND dialog) { PressKey(dialog, VK_ESCAPE); }},
    {"CancelCommand", [](HWND dialog) { SendCommand(dialog, IDCANCEL); }},
    // The caption's close button and the system menu's Close both ask with
    // SC_CLOSE; the button's click carries the cursor position.
    {"CloseButton",
     [](HWND dialog) {
         RECT r = {};
         GetWindowRect(dialog, &r);
         SendSysCommand(dialog, SC_CLOSE, MAKELPARAM(r.right - 8, r.top + 8));
     }},
    {"SystemMenuClose", [](HWND dialog) { SendSysCommand(dialog, SC_CLOSE, 0); }},
    {"CloseMessage", [](HWND dialog) { PostMessageA(dialog, WM_CLOSE, 0, 0); }},
    {"OtherCommands",
     [](HWND dialog) {
         for (WORD id : {0, 2, 3, 7, 999, 0xFFFF}) SendCommand(dialog, id);
     }},
};

class CloseAttemptTest : public DialogTest, public ::testing::WithParamInterface<CloseAttempt> {};

TEST_P(CloseAttemptTest, LeavesTheDialogOpen) {
    ASSERT_EQ(plugin.Init(nullptr), DCP_OK);
    HostWindow host(10, 20, 300, 200);
    bool openAfterwards = false;
    DialogRun run = RunDialog(plugin, host.Handle(), 0, [&](HWND dialog) {
        GetParam().act(dialog);
        openAfterwards = Settle(dialog) && IsWindowVisible(dialog);
    });
    ASSERT_TRUE(run.appeared);
    EXPECT_TRUE(openAfterwards);
    EXPECT_FALSE(run.endedBeforeOk);
    EXPECT_EQ(run.status, DCP_OK) << "then OK ends it";
}

INSTANTIATE_TEST_SUITE_P(Ways, CloseAttemptTest, ::testing::ValuesIn(kCloseAttempts),
                         [](const ::testing::TestParamInfo<CloseAttempt>& info) {
                             return std::string(info.param.what);
                         });

// ---- the host's window -------------------------------------------------------------

constexpr UINT kKeepsSizeOrderActivation = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;

class PlacementTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        RECT desktop = {};
        GetWindowRect(GetDesktopWindow(), &desktop);
        if (desktop.right != 1024 || desktop.bottom != 768) GTEST_SKIP() << "needs the 1024 x 768 test display";
        ASSERT_EQ(plugin.Init(nullptr), DCP_OK);
    }
};

TEST_F(PlacementTest, HostWindowIsCentredOnceWhenTheDialogOpensAndKeepsItsSize) {
    // (10, 20)-(310, 220) counts as 301 x 201 and centres at (362, 284).
    HostWindow host(10, 20, 300, 200);
    ASSERT_EQ(host.Rect().left, 10);
    host.ForgetMoves();
    RECT duringDialog = {};
    DialogRun run = RunDialog(plugin, host.Handle(), 0, [&](HWND) { duringDialog = host.Rect(); });
    ASSERT_TRUE(run.appeared);
    EXPECT_EQ(run.status, DCP_OK);
    EXPECT_EQ(duringDialog.left, 362);
    EXPECT_EQ(duringDialog.top, 284);
    const RECT after = host.Rect();
    EXPECT_EQ(after.left, 362);
    EXPECT_EQ(after.top, 284);
    EXPECT_EQ(after.right - after.left, 300);
    EXPECT_EQ(after.bottom - after.top, 200);
    ASSERT_EQ(host.Moves().size(), 1u);
    EXPECT_EQ(host.Moves()[0] & kKeepsSizeOrderActivation, kKeepsSizeOrderActivation);
}

TEST_F(PlacementTest, EveryShowingCentresTheHostWindowOnceMore) {
    HostWindow host(10, 20, 300, 200);
    for (int showing = 1; showing <= 2; ++showing) {
        SetWindowPos(host.Handle(), nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        host.ForgetMoves();
        DialogRun run = RunDialog(plugin, host.Handle(), 0);
        EXPECT_EQ(run.status, DCP_OK);
        EXPECT_EQ(host.Moves().size(), 1u) << "showing " << showing;
        EXPECT_EQ(host.Rect().left, 362) << "showing " << showing;
        EXPECT_EQ(host.Rect().top, 284) << "showing " << showing;
    }
}

TEST_F(PlacementTest, DialogStaysWhereTheSystemPutsIt) {
    // Template position (0, 0) places the dialog's client area at the owner's
    // client origin as it is when the dialog is made, before the owner moves.
    HostWindow host(10, 20, 300, 200);
    POINT ownerOrigin = {0, 0};
    ClientToScreen(host.Handle(), &ownerOrigin);
    POINT dialogOrigin = {-1, -1};
    RunDialog(plugin, host.Handle(), 0, [&](HWND dialog) {
        dialogOrigin = {0, 0};
        ClientToScreen(dialog, &dialogOrigin);
    });
    EXPECT_EQ(dialogOrigin.x, ownerOrigin.x);
    EXPECT_EQ(dialogOrigin.y, ownerOrigin.y);
}

TEST_F(PlacementTest, NullParentShowsTheDialogWithoutOwnerAndMovesNothing) {
    HostWindow host(10, 20, 300, 200);
    host.ForgetMoves();
    HWND owner = reinterpret_cast<HWND>(1);
    RECT dialogRect = {-1, -1, -1, -1};
    DialogRun run = RunDialog(plugin, nullptr, 0, [&](HWND dialog) {
        owner = GetWindow(dialog, GW_OWNER);
        GetWindowRect(dialog, &dialogRect);
    });
    ASSERT_TRUE(run.appeared);
    EXPECT_EQ(run.status, DCP_OK);
    EXPECT_EQ(owner, nullptr);
    // Without an owner the template's position (0, 0) puts the dialog at the
    // screen's origin: the dialog, the one window that could have moved, did not.
    EXPECT_EQ(dialogRect.left, 0);
    EXPECT_EQ(dialogRect.top, 0);
    EXPECT_TRUE(host.Moves().empty());
    EXPECT_EQ(host.Rect().left, 10);
}

TEST_F(DialogTest, ParentThatIsNoLongerAWindowIsReportedAsAFailure) {
    // The system makes no dialog for it; that is no successful showing.
    ASSERT_EQ(plugin.Init(nullptr), DCP_OK);
    HWND gone = nullptr;
    {
        HostWindow host(10, 20, 300, 200);
        gone = host.Handle();
    }
    ASSERT_FALSE(IsWindow(gone));
    DialogRun run = RunDialog(plugin, gone, 0);
    EXPECT_FALSE(run.appeared);
    EXPECT_EQ(run.status, DCP_ERROR);
}

}  // namespace
