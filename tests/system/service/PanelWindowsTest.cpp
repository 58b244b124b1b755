// The panel's windows on a real X server with no window manager (Xvfb on a display of its own), as
// a user meets them: the panel with its recall list, its service window and the demodulator's
// slope panel ("/d" is on this program's command line), setup and study windows. Clicks and keys
// go through the X server (the XTEST extension, as a pointer and keyboard make them); what is in
// front is read from the X server's stacking order and from what shows at a point of the screen.

#include "tests/system/FrontPanelRig.h"
#include "tests/system/PluginWindows.h"
#include "tests/system/service/SlopeRecord.h"

#include "app/controls/TmyIntEdit.h"
#include "app/controls/TmyTuningPad.h"
#include "app/controls/TstSpeedButton.h"
#include "platform/components/TMenuItem.h"
#include "platform/win/BackendChoice.h"
#include "platform/win/HeadlessBackend.h"
#include "platform/win/WindowSystem.h"

// After the program's headers: Xlib defines names (KeyPress) that they use.
#include "tests/system/service/XScreen.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <functional>

namespace lxq::systemtest {
namespace {

namespace win = plat::win;

class PanelOnX : public FrontPanelSystem {
protected:
    void SetUp() override {
        if (screen_.Name().empty()) GTEST_SKIP() << "no Xvfb to show the panel on";
        if (!user_.Open(screen_.Name())) GTEST_SKIP() << "no X connection or XTEST library to click with";
        setenv("DISPLAY", screen_.Name().c_str(), 1);
        setenv("LXQ_WIN_BACKEND", "x11", 1);
        ASSERT_EQ(win::StartBackend(true), win::BackendKind::X11);
    }
    void TearDown() override {
        // The panel goes while its X windows can still go with it; then the window system is
        // headless again and the X server ends.
        if (form) form->KVR->StopAll();
        form.reset();
        win::WindowSystem::Instance().SetBackend(std::make_unique<win::HeadlessBackend>());
        unsetenv("LXQ_WIN_BACKEND");
    }

    void HostReady() override { StoreSlopeKnobs(); }

    void StartPanel() {
        Start("usb", "noise -60\n", {"/d"}); // the service switch: the "Service" menu
        // The program's main form, as the program makes it: the other forms are its windows.
        plat::comp::Application().SetMainForm(form.get());
        form->Show();
        Run(200);
        panel_ = form->Handle();
    }

    // --- what the X server shows, and the user's hands through it ---
    std::vector<XUser::Shown> Stack() { return user_.Stack(); }
    int Level(const std::string& title) { return user_.Level(title); }
    std::string TopTitle() { return user_.TopTitle(); }
    std::string TitleAt(int x, int y) { return user_.TitleAt(x, y); }
    // The program sees the pointer once its message loop has run.
    void MoveTo(int x, int y) {
        user_.MoveTo(x, y);
        Run(60);
    }
    void ClickScreen(int x, int y) {
        user_.Click(x, y);
        Run(150);
    }
    void ClickWindow(win::Hwnd hwnd, int x, int y) {
        win::Point at{x, y};
        win::ClientToScreen(hwnd, &at);
        ClickScreen(at.x, at.y);
    }
    void ClickControl(plat::comp::TControl& c) {
        const plat::comp::TPoint at = c.ClientToScreen({c.Width() / 2, c.Height() / 2});
        ClickScreen(at.x, at.y);
    }
    std::string Title(win::Hwnd hwnd) { return win::GetWindowText(hwnd); }
    // A click on the visible part of a window's title bar.
    void ClickTitle(const std::string& title) {
        int x = 0, y = 0;
        if (!user_.TitlePoint(title, x, y)) {
            ADD_FAILURE() << "no part of the title of " << title << " shows";
            return;
        }
        ClickScreen(x, y);
    }

    VirtualScreen screen_;
    XUser user_;
    win::Hwnd panel_ = 0;
};

// One table over the panel's modeless windows and the demodulator's: each stays above the panel
// however often the panel is clicked, and one chosen again while others cover it comes to the
// front with the keyboard.
TEST_F(PanelOnX, ModelessWindowsStayAboveThePanelAndComeBackWhenChosenAgain) {
    StartPanel();
    const win::Hwnd demod = form->EmbeddedDemodulator();
    struct Opened {
        const char* what;
        std::function<void()> choose; // as the user opens it; empty: nothing opens it again
        std::string title;
        win::Hwnd hwnd = 0;
        std::function<void()> again; // as the user brings it back, when not as it was opened
    };
    const auto setupButton = [&] { ClickWindow(demod, 265 + 25, 28 + 10); };
    const auto studyButton = [&] {
        const win::Hwnd setup = WindowTitled(demod, "Q745 Demodulator Setup");
        win::Rect r{};
        win::GetClientRect(setup, &r);
        ClickWindow(setup, 262 + (r.right - 266) - 126 + 60, 26 + 279 + 16);
    };
    std::string studyTitle; // named by the demodulator's mode
    std::vector<Opened> windows = {
        {"recall list", [&] { ClickControl(*form->stSpeedButton15); }, {}, 0, {}},
        {"service window", [&] { form->Debug1->Click(); Run(150); }, {}, 0, {}},
        {"slope panel", {}, "IF spectrum slope compensation", 0, {}},
        // Their buttons show and hide them: they are brought back by a click on their titles.
        {"demodulator setup", setupButton, "Q745 Demodulator Setup", 0, [&] { ClickTitle("Q745 Demodulator Setup"); }},
        {"demodulator study", studyButton, {}, 0, [&] { ClickTitle(studyTitle); }},
    };
    for (Opened& w : windows) {
        const std::string before = TopTitle();
        if (w.choose) w.choose();
        if (w.title.empty()) {
            // Found by what opened last: the top window, once another is on top (a busy machine
            // or a sanitizer's build shows it later than a fixed wait).
            RunLooking(10'000, 20, [&] { return TopTitle() != before; });
            w.title = TopTitle();
        }
        w.hwnd = WindowTitled(demod, w.title);
        ASSERT_NE(w.hwnd, 0u) << w.what << " shows (" << w.title << ")";
        ASSERT_GT(Level(w.title), Level(Title(panel_))) << w.what << " opens above the panel";
    }
    // Moved aside as a user drags them, below the panel: the memory number, the recall button and
    // the demodulator's setup button stay in sight. The recall list keeps its place below the
    // recall button.
    const std::pair<std::size_t, win::Point> aside[] = {{1, {640, 600}}, {3, {700, 560}}, {4, {0, 600}}};
    for (const auto& [i, at] : aside)
        win::SetWindowPos(windows[i].hwnd, 0, at.x, at.y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    Run(150);
    EXPECT_NE(windows[0].title.find("Recall frequency"), std::string::npos) << windows[0].title;
    EXPECT_EQ(windows[1].title, "Service");
    studyTitle = windows[4].title;
    EXPECT_NE(windows[4].title.find("Demodulator Structure"), std::string::npos) << windows[4].title;

    // Clicks on the panel where no other window covers it (the memory number), then on the
    // frequency: the panel takes the keyboard, every window stays in front of it and shows.
    for (plat::comp::TControl* c : {static_cast<plat::comp::TControl*>(form->myIntEdit1),
                                    static_cast<plat::comp::TControl*>(form->myFrequencyEdit1)}) {
        const plat::comp::TPoint at = c->ClientToScreen({c->Width() / 2, c->Height() / 2});
        if (TitleAt(at.x, at.y) != Title(panel_)) continue; // covered: not a click on the panel
        ClickScreen(at.x, at.y);
        EXPECT_EQ(win::GetActiveWindow(), panel_);
        for (const Opened& w : windows)
            EXPECT_GT(Level(w.title), Level(Title(panel_))) << w.what << " after a click on the panel";
    }
    EXPECT_EQ(win::GetActiveWindow(), panel_) << "the panel was clicked";

    // Chosen again from under the others: in front, and active.
    for (const Opened& w : windows) {
        if (!w.choose) continue;
        ASSERT_NE(TopTitle(), w.title) << w.what << " is covered before it is chosen";
        (w.again ? w.again : w.choose)();
        EXPECT_EQ(TopTitle(), w.title) << w.what << " in front when chosen again";
        EXPECT_EQ(win::GetActiveWindow(), w.hwnd) << w.what << " takes the keyboard";
        EXPECT_GT(Level(w.title), Level(Title(panel_)));
    }
}

// The recall list opens centred on the panel, but the panel's store and recall buttons stay
// uncovered and can be clicked.
TEST_F(PanelOnX, TheRecallListLeavesTheStoreAndRecallButtonsFree) {
    StartPanel();
    ClickControl(*form->stSpeedButton15);
    const std::string recall = TopTitle();
    ASSERT_NE(recall.find("Recall frequency"), std::string::npos) << recall;
    for (plat::comp::TControl* b : {static_cast<plat::comp::TControl*>(form->stSpeedButton12),
                                    static_cast<plat::comp::TControl*>(form->stSpeedButton15)}) {
        const plat::comp::TPoint corner = b->ClientToScreen({0, 0});
        for (int dx : {0, b->Width() - 1})
            for (int dy : {0, b->Height() - 1})
                EXPECT_EQ(TitleAt(corner.x + dx, corner.y + dy), Title(panel_)) << b->Hint();
    }
    // Transient for the panel: a window manager, where there is one, keeps it above the panel too.
    Window list = 0, panelWindow = 0, owner = 0;
    for (const XUser::Shown& shown : Stack()) {
        if (shown.title == recall) list = shown.window;
        if (shown.title == Title(panel_)) panelWindow = shown.window;
    }
    ASSERT_TRUE(list && panelWindow);
    ASSERT_TRUE(XGetTransientForHint(user_.display(), list, &owner));
    EXPECT_EQ(owner, panelWindow);
    // Centred across the panel.
    win::Rect panelRect{}, listRect{};
    win::GetWindowRect(panel_, &panelRect);
    win::GetWindowRect(WindowTitled(panel_, recall), &listRect);
    EXPECT_NEAR(listRect.left + listRect.Width() / 2, panelRect.left + panelRect.Width() / 2, 1);
}

// A tuning-pad key lit under the pointer goes plain when the pointer leaves the panel straight
// from the key for the desktop.
TEST_F(PanelOnX, ATuningPadKeyLeftForTheDesktopGoesPlain) {
    StartPanel();
    TmyImage& key = form->myTuningPad1->Key(0);
    const auto colour = [&] { return key.Bitmap().Surface().GetPixel(key.Width() / 2, key.Height() / 2); };
    const plat::comp::TColor plain = colour();
    const plat::comp::TPoint at = key.ClientToScreen({key.Width() / 2, key.Height() / 2});
    ASSERT_EQ(TitleAt(at.x, at.y), Title(panel_));
    MoveTo(at.x, at.y);
    ASSERT_NE(colour(), plain) << "lit under the pointer";
    // Straight down and out of the panel's window in one move.
    win::Rect panelRect{};
    win::GetWindowRect(panel_, &panelRect);
    ASSERT_LT(panelRect.bottom + 5, 1000);
    ASSERT_EQ(TitleAt(at.x, panelRect.bottom + 5), "");
    MoveTo(at.x, panelRect.bottom + 5);
    EXPECT_EQ(colour(), plain);
}

} // namespace
} // namespace lxq::systemtest
