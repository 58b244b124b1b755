// The panel and the windows it owns as one group on a desktop: minimised through the manager (its
// button, a pager, WM_CHANGE_STATE from outside) the owned windows that show (the recall list, the
// service window, the demodulator's setup and study windows) go with the panel, and come back with
// it above it when it is restored; afterwards the keys and buttons that open them open them again.
// A modal box minimised alone never leaves the panel disabled behind it, and a click on the panel
// leaves the window it owns above it. Judged by what the X server shows (mapped, WM_STATE,
// stacking) and what the program does. One table of managers (Desktop.h's) times scenarios.

#include "tests/system/SystemRig.h"
#include "tests/system/service/SlopeRecord.h"

// Last: Xlib defines macros (None, Status...) that must not reach the program's headers.
#include "tests/system/desktop/Desktop.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

// A namespace of its own: the desktop test files are built as one unit.
namespace lxq::desktopgrouptest {
namespace {

using namespace lxq::desktoptest;
using namespace lxq::systemtest;

constexpr const char* kPanelTitle = "Talvenor Q745e - #SIMU0001";
constexpr const char* kRecallTitle = "Recall frequency";
constexpr const char* kServiceTitle = "Service";
constexpr const char* kAboutTitle = "About LX-Q712";
constexpr const char* kDemodSetupTitle = "Q745 Demodulator Setup";

// Places on a window, from its top left corner.
struct Spot {
    int x, y;
};
constexpr Spot kEmpty{40, 430};            // the panel's own surface, nothing on it takes a click
constexpr Spot kDemodSetupButton{1055, 61}; // on the panel, beside the demodulator's mode buttons
constexpr Spot kStructureButton{575, 321};  // on the setup window: "View demodulator structure"
constexpr const char* kStudyTitle = "AM Demodulator Structure"; // the panel starts on an AM station

class DesktopGroup;
struct Scenario {
    const char* name;
    bool needsManager;
    bool serviceMode; // the panel started with its service menu ("/d")
    std::function<void(DesktopGroup&)> run;
    Needs needs = Needs::Nothing;
};

// Rows that do not hold yet under one manager, and why (left open, not passed over).
const std::vector<OpenRow> kOpenRows = {};

class DesktopGroup : public ::testing::TestWithParam<std::tuple<Manager, const Scenario*>> {
protected:
    void SetUp() override {
        const Manager& m = std::get<0>(GetParam());
        const Scenario& s = *std::get<1>(GetParam());
        if (const OpenRow* open = OpenRowFor(kOpenRows, m, s.name))
            GTEST_SKIP() << "open under " << open->manager << ": " << open->why;
        if (s.needsManager && !*m.program) GTEST_SKIP() << "the scenario needs a window manager";
        if (const char* why = Lacks(m, s.needs)) GTEST_SKIP() << m.program << ": " << why;
        if (*m.program && !Installed(m.program)) GTEST_SKIP() << m.program << " is not installed (scripts/deps)";
        if (server_.Name().empty()) GTEST_SKIP() << "no Xvfb to run the desktop on";
        user_.emplace(server_.Name());
        ASSERT_NE(user_->display(), nullptr);
        hand_.emplace(*user_);
        PrepareHome(folder_.Path(), BuildFolder());
        std::ofstream(folder_.File("documents/Talvenor/Q745/LXQ745.ini")) << "[Application-SIMU0001]\nStayontop=0\n";
        if (*m.program) {
            manager_.emplace(m.program, server_.Name(), folder_.Path());
            if (m.ewmh) {
                ASSERT_TRUE(Eventually([&] { return user_->EwmhManagerRuns(); }, std::chrono::seconds(60)))
                    << m.program << " started";
            }
        }
    }

public:
    const Manager& TheManager() const { return std::get<0>(GetParam()); }
    bool Managed() const { return manager_.has_value(); }
    DesktopUser& User() { return *user_; }
    DesktopHand& Hand() { return *hand_; }

    // The panel started (with its service menu, "/d", when the scenario asks), shown (framed when a manager runs) and done
    // starting.
    Window StartPanel() {
        std::vector<std::string> moreArgs;
        if (std::get<1>(GetParam())->serviceMode) {
            StoreSlopeKnobs(); // the demodulator of the service menu checks the receiver's slope record
            moreArgs.push_back("/d");
        }
        panel_.emplace(PanelOnDesktop(server_.Name(), folder_.Path(), folder_.File("run-audio.wav"), moreArgs));
        Window panel = 0;
        EXPECT_TRUE(Eventually(
            [&] {
                panel = User().Find(kPanelTitle);
                return User().Viewable(panel) && (!Managed() || User().Managed(panel));
            },
            std::chrono::seconds(60)))
            << "the panel shows; debug output:\n" << DebugOutput();
        EXPECT_TRUE(Eventually(
            [&] {
                const std::string said = DebugOutput();
                return said.find("Started ") != std::string::npos && said.find("Panel is ready") != std::string::npos;
            },
            std::chrono::seconds(60)))
            << DebugOutput();
        return panel;
    }
    // The panel's window has the keyboard: the pointer on it (a manager whose focus follows the
    // pointer, or none) and, under an EWMH manager, activated as a task bar activates it.
    void FocusPanel(Window panel) {
        int x = 0, y = 0;
        ASSERT_TRUE(User().Origin(panel, x, y));
        if (!User().MovePointer(x + kEmpty.x, y + kEmpty.y)) GTEST_SKIP() << "no XTEST library";
        if (!TheManager().ewmh) return;
        User().Activate(panel);
        ASSERT_TRUE(Eventually([&] { return User().ManagerSaysActive(panel); })) << "the panel is active";
    }
    // A window the keys open: typed again while it does not show (a key typed while the focus is
    // on its way is lost, as a user's is). Its title may say more (the recall list's, a file name).
    Window OpenByKeys(Window panel, const std::function<bool()>& type, const std::string& title) {
        Window shown = 0;
        for (int tries = 0; tries < 12 && !shown; ++tries) {
            FocusPanel(panel);
            if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return 0;
            if (!type()) return 0;
            Eventually([&] { return (shown = Hand().FindShownStarting(title)) != 0; }, std::chrono::seconds(5));
        }
        EXPECT_NE(shown, 0u) << "\"" << title << "\" opens; debug output:\n" << DebugOutput();
        return shown;
    }
    // A menu of the panel opened by a key: a window without a frame that was not there before.
    bool OpensAMenu(KeySym key, bool withAlt) {
        const std::vector<Window> before = User().ShownUnframed();
        if (withAlt ? !User().Type(key, {XK_Alt_L}) : !User().Type(key)) return false;
        return Eventually(
            [&] {
                for (Window w : User().ShownUnframed())
                    if (std::find(before.begin(), before.end(), w) == before.end()) return true;
                return false;
            },
            std::chrono::seconds(5));
    }
    // A window opened by a click on a spot of another, clicked again while it does not show.
    Window OpenByClick(Window on, Spot at, const std::string& title) {
        Window shown = 0;
        for (int tries = 0; tries < 10 && !shown; ++tries) {
            PressAt(on, at);
            Eventually([&] { return (shown = User().FindShown(title)) != 0; }, std::chrono::seconds(5));
        }
        EXPECT_NE(shown, 0u) << "\"" << title << "\" opens; debug output:\n" << DebugOutput();
        return shown;
    }
    void PressAt(Window w, Spot at) {
        int x = 0, y = 0;
        ASSERT_TRUE(User().Origin(w, x, y));
        ASSERT_TRUE(Hand().Press(x + at.x, y + at.y)) << "no XTEST library";
    }

    // Minimised through the manager, as its button asks (WM_CHANGE_STATE); without a manager the
    // program cannot be asked from outside.
    void MinimiseThroughTheManager(Window w) {
        User().Iconify(w);
        EXPECT_TRUE(Eventually([&] { return User().WmState(w) == IconicState && !User().Viewable(w); }))
            << "minimised (WM_STATE " << User().WmState(w) << ", viewable " << User().Viewable(w)
            << "); debug output:\n" << DebugOutput();
    }
    void RestoreThroughTheManager(Window w) {
        User().Restore(w);
        EXPECT_TRUE(Eventually([&] { return User().WmState(w) == NormalState && User().Viewable(w); }))
            << "restored; debug output:\n" << DebugOutput();
    }
    // A window the panel owns shows as a user sees it: mapped, in the normal state under a
    // manager, above the panel.
    void ExpectShownAbove(Window w, Window panel, const char* what) {
        EXPECT_TRUE(Eventually([&] {
            return User().Viewable(w) && (!Managed() || !User().Managed(w) || User().WmState(w) == NormalState) &&
                   User().OnScreenAbove(w, panel);
        }, std::chrono::seconds(30)))
            << what << " shows again above the panel: mapped " << User().Viewable(w) << ", WM_STATE "
            << User().WmState(w) << ", above " << User().OnScreenAbove(w, panel);
    }

    // Once nothing restacks any more for a while: what a click or a restore set off is over.
    void WaitUntilTheDesktopSettles() {
        DesktopWatch watch(server_.Name());
        for (int tries = 0; tries < 10 && watch.During(2.0).restacks != 0; ++tries) {
        }
    }

    // Another workspace shown, as a pager or the manager's own key shows it.
    void ShowWorkspace(long index) {
        ASSERT_TRUE(User().ShowWorkspace(index, server_.Name(), std::string(TheManager().program) == "i3"))
            << "workspace " << index << " shown";
    }

    bool PanelRuns() { return panel_ && !panel_->Ended(); }
    int StopPanel() {
        panel_->Signal(SIGTERM);
        std::optional<int> status;
        Eventually([&] { return (status = panel_->Ended()).has_value(); }, std::chrono::seconds(60));
        if (status) errors_ = lxq_test::ReadAll(panel_->Errors());
        return status ? lxq_test::ChildProgram::ExitCode(*status) : -1;
    }
    const std::string& PanelErrors() const { return errors_; }
    std::string DebugOutput() const {
        std::stringstream text;
        text << std::ifstream(folder_.File("debug-output.txt")).rdbuf();
        return text.str();
    }

protected:
    plat::sys::test::ScopedChannelNamespace ns_{"desktop-group"};
    Folder folder_;
    XServer server_;
    std::optional<DesktopUser> user_;
    std::optional<DesktopHand> hand_;
    std::optional<WindowManager> manager_;
    DriverHost host_{"usb", "noise -125\nstation 1000000 -60 am tone=1000 depth=0.5\n", folder_};
    std::optional<lxq_test::ChildProgram> panel_;
    std::string errors_;
};

Window OpenRecall(DesktopGroup& d, Window panel) {
    return d.OpenByKeys(panel, [&] { return d.User().Type(XK_r); }, kRecallTitle);
}
Window OpenService(DesktopGroup& d, Window panel) {
    return d.OpenByKeys(panel, [&] { return d.User().Type(XK_F5, {XK_Shift_L}); }, kServiceTitle);
}
Window OpenDemodSetup(DesktopGroup& d, Window panel) {
    return d.OpenByClick(panel, kDemodSetupButton, kDemodSetupTitle);
}
Window OpenStudy(DesktopGroup& d, Window setup) { return d.OpenByClick(setup, kStructureButton, kStudyTitle); }

// A window the panel owns, as the user opens it.
struct OwnedWindow {
    const char* what;
    Window (*open)(DesktopGroup&, Window panel);
    bool closesByItsButton; // the manager's close button closes it, and the user opens it again
};
constexpr OwnedWindow kRecall{"the recall list", OpenRecall, true};
constexpr OwnedWindow kService{"the service window", OpenService, true};
constexpr OwnedWindow kDemodSetup{"the demodulator's setup window", OpenDemodSetup, false};

// The windows open, the panel minimised through the manager and restored, `rounds` times: each
// time they go with it and come back above it; then each closed by its close button opens again
// as the user opens it (R, Shift+F5): what the program holds for "it is open" follows what shows.
void OwnedWindowsComeBackWithThePanel(DesktopGroup& d, std::vector<OwnedWindow> windows, int rounds) {
    const Window panel = d.StartPanel();
    std::vector<Window> shown;
    for (const OwnedWindow& w : windows) {
        shown.push_back(w.open(d, panel));
        if (!shown.back() || ::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
    }
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        d.MinimiseThroughTheManager(panel);
        for (std::size_t i = 0; i < windows.size(); ++i)
            EXPECT_TRUE(Eventually([&] { return !d.User().Viewable(shown[i]); })) << windows[i].what << " goes with it";
        d.RestoreThroughTheManager(panel);
        for (std::size_t i = 0; i < windows.size(); ++i) d.ExpectShownAbove(shown[i], panel, windows[i].what);
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (!windows[i].closesByItsButton) continue;
        d.User().Close(shown[i]);
        EXPECT_TRUE(Eventually([&] { return !d.User().Viewable(shown[i]); }))
            << "the close button closes " << windows[i].what;
        EXPECT_NE(windows[i].open(d, panel), 0u) << windows[i].what << " opens again";
    }
    EXPECT_TRUE(d.PanelRuns());
    EXPECT_EQ(d.StopPanel(), 0) << d.PanelErrors();
}

// The demodulator's setup window (and, with `study`, the study window it opens) open, the panel
// minimised through the manager and restored: they come back above it; then the setup's structure
// button closes the study window with one click and opens it with the next.
void TheDemodulatorsWindowsComeBackWithThePanel(DesktopGroup& d, bool study) {
    const Window panel = d.StartPanel();
    const Window setup = OpenDemodSetup(d, panel);
    if (!setup || ::testing::Test::HasFatalFailure()) return;
    const Window structure = study ? OpenStudy(d, setup) : 0;
    if ((study && !structure) || ::testing::Test::HasFatalFailure()) return;
    d.MinimiseThroughTheManager(panel);
    EXPECT_TRUE(Eventually([&] { return !d.User().Viewable(setup) && !d.User().Viewable(structure); }))
        << "the demodulator's windows go with the panel";
    d.RestoreThroughTheManager(panel);
    d.ExpectShownAbove(setup, panel, "the setup window");
    if (study) {
        d.ExpectShownAbove(structure, panel, "the study window");
        d.PressAt(setup, kStructureButton);
        EXPECT_TRUE(Eventually([&] { return d.User().FindShown(kStudyTitle) == 0; }))
            << "one click on the structure button closes the study window";
        d.PressAt(setup, kStructureButton);
        EXPECT_TRUE(Eventually([&] { return d.User().FindShown(kStudyTitle) != 0; }))
            << "the next opens it";
    }
    EXPECT_TRUE(d.PanelRuns());
    EXPECT_EQ(d.StopPanel(), 0) << d.PanelErrors();
}

// The panel's workspace left for another and come back to: the demodulator's setup window, which
// has no frame for the manager to take along, leaves the screen with the panel and comes back
// with it above it.
void TheDemodulatorsSetupGoesWithThePanelsWorkspace(DesktopGroup& d) {
    const Window panel = d.StartPanel();
    const Window setup = OpenDemodSetup(d, panel);
    if (!setup || ::testing::Test::HasFatalFailure()) return;
    d.ShowWorkspace(1);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(Eventually([&] { return !d.User().Viewable(panel) && !d.User().Viewable(setup); }))
        << "on another workspace neither shows: the panel " << d.User().Viewable(panel) << ", the setup window "
        << d.User().Viewable(setup);
    d.ShowWorkspace(0);
    d.ExpectShownAbove(setup, panel, "the setup window");
    EXPECT_TRUE(d.PanelRuns());
    EXPECT_EQ(d.StopPanel(), 0) << d.PanelErrors();
}

// A modal box of the panel's, opened from its menu: Alt with the bar's letter, then the item's.
struct ModalBox {
    const char* title;
    KeySym menu, item;
};
constexpr ModalBox kAbout{kAboutTitle, XK_h, XK_a};
constexpr ModalBox kAutostep{"Auto-stepping", XK_o, XK_a};

// The modal box over the disabled panel, minimised alone through the manager: it does not stay
// minimised behind the panel (at once, or once the user clicks the panel), its close button
// closes it, and the panel takes the keys again.
void AModalBoxMinimisedAloneComesBack(DesktopGroup& d, ModalBox box) {
    const Window panel = d.StartPanel();
    const Window shown = d.OpenByKeys(
        panel, [&] { return d.OpensAMenu(box.menu, true) && d.User().Type(box.item); }, box.title);
    if (!shown || ::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
    d.User().Iconify(shown);
    if (!Eventually([&] { return d.User().Viewable(shown); }, std::chrono::seconds(3))) d.PressAt(panel, kEmpty);
    d.ExpectShownAbove(shown, panel, "the modal box");
    d.User().Close(shown);
    EXPECT_TRUE(Eventually([&] { return !d.User().Viewable(shown); })) << "its close button closes the box";
    EXPECT_NE(OpenRecall(d, panel), 0u) << "the panel takes the keys again";
    EXPECT_EQ(d.StopPanel(), 0) << d.PanelErrors();
}

// A click on the panel's own surface leaves the window it owns that was active last above it.
void AClickOnThePanelLeavesItsWindowAbove(DesktopGroup& d) {
    const Window panel = d.StartPanel();
    const Window service = OpenService(d, panel);
    if (!service || ::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
    ASSERT_TRUE(Eventually([&] { return d.User().OnScreenAbove(service, panel); })) << "it opens above the panel";
    d.PressAt(panel, kEmpty);
    d.WaitUntilTheDesktopSettles();
    EXPECT_TRUE(d.User().OnScreenAbove(service, panel)) << "the service window stays above the panel";
    EXPECT_EQ(d.StopPanel(), 0) << d.PanelErrors();
}

// The recall list closed by its close button and opened again by R at once: it shows again, above
// the panel. The key comes right behind the manager's close message, so the program withdraws the
// list and asks it mapped again before the manager has let it go (icewm took such a map request as
// nothing, and the list stayed away while the program held it open and R did nothing more).
void TheRecallListClosedAndOpenedAtOnceShowsAgain(DesktopGroup& d) {
    const Window panel = d.StartPanel();
    const Window list = OpenRecall(d, panel);
    if (!list || ::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
    // The manager may be yet to focus the list it just framed, as some do with a new window: the
    // list activated through it first, then the panel, each once the manager says so, leaves it
    // nothing of its own to do that would take the focus from the panel.
    if (d.TheManager().ewmh) {
        d.User().Activate(list);
        ASSERT_TRUE(Eventually([&] { return d.User().ManagerSaysActive(list); })) << "the list is active";
    }
    d.FocusPanel(panel);
    if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
    // A key typed while the server's focus is still on its way to the panel would be lost, as a
    // user's is.
    ASSERT_TRUE(Eventually([&] { return d.User().KeysGoTo(panel); })) << "the keys go to the panel";
    d.User().SendCloseMessage(list);
    ASSERT_TRUE(d.User().Type(XK_r));
    Window again = 0;
    EXPECT_TRUE(Eventually([&] { return (again = d.Hand().FindShownStarting(kRecallTitle)) != 0; }, std::chrono::seconds(30)))
        << "the recall list shows again; debug output:\n" << d.DebugOutput();
    if (again) d.ExpectShownAbove(again, panel, "the recall list");
    EXPECT_TRUE(d.PanelRuns());
    EXPECT_EQ(d.StopPanel(), 0) << d.PanelErrors();
}

const Scenario kScenarios[] = {
    {"RecallAndSetupComeBackWithThePanel", true, false,
     [](DesktopGroup& d) { OwnedWindowsComeBackWithThePanel(d, {kRecall, kDemodSetup}, 1); },
     Needs::Stacking},
    {"RecallAndSetupComeBackTwiceInARow", true, false,
     [](DesktopGroup& d) { OwnedWindowsComeBackWithThePanel(d, {kRecall, kDemodSetup}, 2); },
     Needs::Stacking},
    {"TheServiceWindowComesBackTwiceInARow", true, true,
     [](DesktopGroup& d) { OwnedWindowsComeBackWithThePanel(d, {kService}, 2); },
     Needs::Stacking},
    {"TheStudyWindowComesBackWithThePanel", true, false,
     [](DesktopGroup& d) { TheDemodulatorsWindowsComeBackWithThePanel(d, true); },
     Needs::Stacking},
    {"TheAboutBoxMinimisedAloneComesBack", true, false,
     [](DesktopGroup& d) { AModalBoxMinimisedAloneComesBack(d, kAbout); }},
    {"TheAutosteppingDialogMinimisedAloneComesBack", true, false,
     [](DesktopGroup& d) { AModalBoxMinimisedAloneComesBack(d, kAutostep); }},
    {"AClickOnThePanelLeavesTheServiceWindowAbove", false, true, AClickOnThePanelLeavesItsWindowAbove},
    {"TheRecallListClosedAndOpenedAtOnceShowsAgain", false, false, TheRecallListClosedAndOpenedAtOnceShowsAgain},
    {"TheDemodulatorsSetupGoesWithThePanelsWorkspace", true, false, TheDemodulatorsSetupGoesWithThePanelsWorkspace,
     Needs::Workspaces},
};

void PrintTo(const Scenario* s, std::ostream* out) { *out << s->name; }

TEST_P(DesktopGroup, Scenario) { std::get<1>(GetParam())->run(*this); }

INSTANTIATE_TEST_SUITE_P(Managers, DesktopGroup,
                         ::testing::Combine(::testing::ValuesIn(kManagers), ::testing::ValuesIn(RowsOf(kScenarios))),
                         ManagerAndScenarioName());

} // namespace
} // namespace lxq::desktopgrouptest
