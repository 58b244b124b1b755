// The front panel's input and stacking as a user meets them on a desktop: the user (or a pager, or
// the window menu) restacks the panel's windows through the manager, then clicks or turns the wheel
// on what is visible; a modal dialog stays above the windows it disabled whatever raised them; a
// message box over a modal dialog under a manager whose focus follows the pointer starts no round
// of focus changes, and a stop signal then closes the panel in order. Judged by what the program
// did (a setting changed, the box closed, the settings saved) and by what the X server answers.
// One table of managers (Desktop.h's) times scenarios; a manager missing from the machine skips.

#include "app/forms/MenuWindows.h"
#include "app/forms/RecordFile.h"
#include "app/forms/TRangeRecord.h"
#include "platform/audio/WavFile.h"
#include "tests/system/SystemRig.h"

// Last: Xlib defines macros (None, Status...) that must not reach the program's headers.
#include "tests/system/desktop/Desktop.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

// A namespace of its own: the desktop test files are built as one unit.
namespace lxq::desktopinputtest {
namespace {

using namespace lxq::desktoptest;
using namespace lxq::systemtest;

constexpr const char* kPanelTitle = "Talvenor Q745e - #SIMU0001";
constexpr const char* kRecallTitle = "Recall frequency";
constexpr const char* kAboutTitle = "About LX-Q712";
constexpr const char* kAutostepTitle = "Auto-stepping";

// Places on the panel's window, from its top left corner.
struct Spot {
    int x, y;
};
constexpr Spot kAgcFast{410, 381};
constexpr Spot kKnob{649, 116};
constexpr Spot kEmpty{40, 430}; // the panel's own surface, nothing on it takes a click

class DesktopInput;
struct Scenario {
    const char* name;
    bool needsManager;
    bool needsEwmh;
    std::function<void(DesktopInput&)> run;
    Needs needs = Needs::Nothing;
};

class DesktopInput : public ::testing::TestWithParam<std::tuple<Manager, const Scenario*>> {
protected:
    void SetUp() override {
        const Manager& m = std::get<0>(GetParam());
        const Scenario& s = *std::get<1>(GetParam());
        if (s.needsManager && !*m.program) GTEST_SKIP() << "the scenario needs a window manager";
        if (s.needsEwmh && !m.ewmh) GTEST_SKIP() << "the scenario needs an EWMH window manager";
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
    DesktopUser& User() { return *user_; }
    DesktopHand& Hand() { return *hand_; }
    const std::string& DisplayName() const { return server_.Name(); }
    std::string DataFile(const std::string& name) const { return folder_.File("documents/Talvenor/Q745/" + name); }

    // The panel started, shown (framed when a manager runs) and done starting.
    Window StartPanel() {
        panel_.emplace(PanelOnDesktop(server_.Name(), folder_.Path(), Recording()));
        Window panel = 0;
        const bool managed = manager_.has_value();
        EXPECT_TRUE(Eventually(
            [&] {
                panel = User().Find(kPanelTitle);
                return User().Viewable(panel) && (!managed || User().Managed(panel));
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
    // on its way is lost, as a user's is).
    // The box of the panel's own (About) has no frame: the manager does not handle it.
    Window OpenByKeys(Window panel, const std::function<bool()>& type, const std::string& title,
                      bool framed = true) {
        Window shown = 0;
        for (int tries = 0; tries < 12 && !shown; ++tries) {
            FocusPanel(panel);
            if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return 0;
            if (!type()) return 0;
            Eventually([&] { return (shown = Hand().FindShownStarting(title)) != 0; }, std::chrono::seconds(5));
        }
        EXPECT_NE(shown, 0u) << "\"" << title << "\" opens; debug output:\n" << DebugOutput();
        if (shown && manager_ && framed) {
            EXPECT_TRUE(Eventually([&] { return User().Managed(shown); }, std::chrono::seconds(30)));
        }
        return shown;
    }
    // A menu of the panel opened by a key: a window without a frame that was not there before
    // (false: none came).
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
    // Which of the windows the X server shows on top at a place of the panel.
    Window OnTopAt(Window panel, Spot at, const std::vector<Window>& windows) {
        int x = 0, y = 0;
        User().Origin(panel, x, y);
        std::vector<Window> frames;
        for (Window w : windows) frames.push_back(User().RootLevel(w));
        const Window top = Hand().OnTopAt(x + at.x, y + at.y, frames);
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i] == top) return windows[i];
        return 0;
    }
    void PressAt(Window panel, Spot at, unsigned button = 1) {
        int x = 0, y = 0;
        ASSERT_TRUE(User().Origin(panel, x, y));
        ASSERT_TRUE(Hand().Press(x + at.x, y + at.y, button)) << "no XTEST library";
    }
    // Once the desktop settled after a restacking, nobody restacks any more: the panel asks the
    // manager at most once for what it shows, and never answers its own request.
    void ExpectTheDesktopSettles() {
        DesktopWatch watch(DisplayName());
        int restacks = 0;
        for (int tries = 0; tries < 10; ++tries) {
            restacks = watch.During(2.0).restacks;
            if (restacks == 0) break;
        }
        EXPECT_EQ(restacks, 0) << "the stacking keeps changing: the panel and the manager answer each other";
    }

    bool PanelRuns() { return panel_ && !panel_->Ended(); }
    int StopPanel() {
        panel_->Signal(SIGTERM);
        return PanelEnds();
    }
    // Its exit status once it ends; -1 when a signal ended it or it did not end.
    int PanelEnds() {
        std::optional<int> status;
        Eventually([&] { return (status = panel_->Ended()).has_value(); }, std::chrono::seconds(60));
        if (status) errors_ = lxq_test::ReadAll(panel_->Errors());
        return status ? lxq_test::ChildProgram::ExitCode(*status) : -1;
    }
    const std::string& PanelErrors() const { return errors_; }
    std::string Recording() const { return folder_.File("run-audio.wav"); }
    std::uintmax_t RecordingSize() const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(Recording() + ".tmp", ec);
        return ec ? 0 : size;
    }
    void ExpectCompleteRecording() const {
        EXPECT_FALSE(std::filesystem::exists(Recording() + ".tmp")) << "the recording is completed";
        plat::audio::WavReader reader;
        EXPECT_TRUE(reader.Open(Recording())) << reader.Error();
    }
    std::string Settings() const {
        std::stringstream text;
        text << std::ifstream(DataFile("LXQ745.ini")).rdbuf();
        return text.str();
    }
    int Setting(const std::string& key) const {
        const std::string text = Settings();
        const auto at = text.find("\n" + key + "=");
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size() + 2);
    }
    std::string DebugOutput() const {
        std::stringstream text;
        text << std::ifstream(folder_.File("debug-output.txt")).rdbuf();
        return text.str();
    }

protected:
    plat::sys::test::ScopedChannelNamespace ns_{"desktop-input"};
    Folder folder_;
    XServer server_;
    std::optional<DesktopUser> user_;
    std::optional<DesktopHand> hand_;
    std::optional<WindowManager> manager_;
    DriverHost host_{"usb", "noise -125\nstation 1000000 -60 am tone=1000 depth=0.5\n", folder_};
    std::optional<lxq_test::ChildProgram> panel_;
    std::string errors_;
};

// How the user brings the panel above a window of its own, through the manager.
enum class Raise { TitleBar, Pager, AlwaysOnTop };
const char* Describe(Raise r) {
    switch (r) {
    case Raise::TitleBar: return "a press on the panel's title bar";
    case Raise::Pager: return "a pager's raise";
    case Raise::AlwaysOnTop: return "the window menu's \"always on top\"";
    }
    return "";
}
void RaiseThePanel(DesktopInput& d, Window panel, Raise how) {
    switch (how) {
    case Raise::TitleBar: {
        int x = 0, y = 0;
        ASSERT_TRUE(d.Hand().TitleBarPoint(panel, x, y)) << "the panel's frame has a title bar";
        ASSERT_TRUE(d.Hand().Press(x, y)) << "no XTEST library";
        // A manager that took the press only after the release had come (jwm on a busy machine)
        // starts a move of the window and waits for a release that will not come: the pointer
        // stays its own, and the user's next click, wherever it is, only drops the window. The
        // program got no press, so the grab is the manager's: once the desktop is at rest, the
        // user clicks once more where they pressed, as one does to drop a window that follows
        // the pointer.
        d.ExpectTheDesktopSettles();
        if (!d.Hand().PointerFree()) {
            ASSERT_TRUE(d.Hand().Press(x, y));
            ASSERT_TRUE(Eventually([&] { return d.Hand().PointerFree(); })) << "the manager let the pointer go";
        }
        break;
    }
    case Raise::Pager: d.Hand().PagerRaise(panel); break;
    case Raise::AlwaysOnTop: d.Hand().AlwaysOnTop(panel, true); break;
    }
}

Window OpenRecallList(DesktopInput& d, Window panel) {
    return d.OpenByKeys(panel, [&] { return d.User().Type(XK_r); }, kRecallTitle);
}

// The recall list (a window the panel owns) covers the AGC buttons where it opens; the user brings
// the panel forward and clicks "Fast" where the list lay. A manager may keep the windows a window
// owns above it (openbox raises them with it): the click reaches what the X server shows there,
// the AGC goes fast exactly when the panel shows, and the panel stays where the user brought it.
void AClickReachesThePanelRaisedAboveItsOwnWindow(DesktopInput& d, Raise how) {
    const Window panel = d.StartPanel();
    const Window recall = OpenRecallList(d, panel);
    if (!recall || ::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
    ASSERT_TRUE(Eventually([&] { return d.OnTopAt(panel, kAgcFast, {panel, recall}) == recall; }))
        << "the recall list opens over the AGC buttons";
    RaiseThePanel(d, panel, how);
    d.ExpectTheDesktopSettles();
    const Window shown = d.OnTopAt(panel, kAgcFast, {panel, recall});
    ASSERT_NE(shown, 0u);
    // A manager without EWMH knows no groups of windows: it raises the panel alone.
    if (!d.TheManager().ewmh) {
        EXPECT_EQ(shown, panel) << Describe(how) << " brings the panel above the list";
    }
    SCOPED_TRACE(shown == panel ? "the panel shows above the list" : "the manager keeps the list above the panel");
    d.PressAt(panel, kAgcFast);
    d.ExpectTheDesktopSettles();
    EXPECT_EQ(d.OnTopAt(panel, kAgcFast, {panel, recall}), shown) << "the click changed nothing of the order";
    ASSERT_EQ(d.StopPanel(), 0) << d.PanelErrors();
    if (shown == panel) {
        EXPECT_EQ(d.Setting("AGC"), 3) << "the click chose AGC \"Fast\"; settings:\n" << d.Settings();
    } else {
        EXPECT_NE(d.Setting("AGC"), 3) << "the click went to the list that shows there; settings:\n" << d.Settings();
    }
}

// The same with the wheel: the list moved over the tuning knob, the panel brought above it, the
// wheel turned over the knob tunes the receiver.
void TheWheelReachesThePanelRaisedAboveItsOwnWindow(DesktopInput& d, Raise how) {
    const Window panel = d.StartPanel();
    const Window recall = OpenRecallList(d, panel);
    if (!recall || ::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
    int x = 0, y = 0;
    ASSERT_TRUE(d.User().Origin(panel, x, y));
    d.Hand().Move(recall, x + kKnob.x - 200, y + kKnob.y - 60);
    ASSERT_TRUE(Eventually([&] { return d.OnTopAt(panel, kKnob, {panel, recall}) == recall; }))
        << "the user moved the list over the knob";
    RaiseThePanel(d, panel, how);
    d.ExpectTheDesktopSettles();
    const Window shown = d.OnTopAt(panel, kKnob, {panel, recall});
    ASSERT_NE(shown, 0u);
    if (!d.TheManager().ewmh) {
        EXPECT_EQ(shown, panel) << Describe(how) << " brings the panel above the list";
    }
    SCOPED_TRACE(shown == panel ? "the panel shows above the list" : "the manager keeps the list above the panel");
    for (int notch = 0; notch < 3; ++notch) d.PressAt(panel, kKnob, 4);
    ASSERT_TRUE(d.PanelRuns());
    ASSERT_EQ(d.StopPanel(), 0) << d.PanelErrors();
    const bool tuned = d.Settings().find("Freq=1000000") == std::string::npos;
    EXPECT_EQ(tuned, shown == panel) << "the wheel turned what shows under the pointer; settings:\n" << d.Settings();
}

// Help > About, a modal dialog of the panel: whatever brings the disabled panel forward, the box
// comes back above it, once (the desktop settles), and a click on its OK button closes it.
void AModalDialogStaysAboveItsDisabledOwner(DesktopInput& d, Raise how) {
    const Window panel = d.StartPanel();
    const Window about = d.OpenByKeys(
        panel,
        [&] { return d.OpensAMenu(XK_h, true) && d.User().Type(XK_a); }, kAboutTitle, false);
    if (!about || ::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
    ASSERT_TRUE(Eventually([&] { return d.User().StackedAbove(about, panel); })) << "the box opens above the panel";
    RaiseThePanel(d, panel, how);
    EXPECT_TRUE(Eventually([&] { return d.User().StackedAbove(about, panel); }))
        << "after " << Describe(how) << " the box lies above the panel it disabled";
    d.ExpectTheDesktopSettles();
    EXPECT_TRUE(d.User().StackedAbove(about, panel)) << "and stays there";
    XWindowAttributes at{};
    ASSERT_TRUE(XGetWindowAttributes(d.User().display(), about, &at));
    int x = 0, y = 0;
    ASSERT_TRUE(d.User().Origin(about, x, y));
    ASSERT_TRUE(d.Hand().Press(x + at.width / 2, y + at.height - 25)) << "no XTEST library";
    EXPECT_TRUE(Eventually([&] { return !d.User().Viewable(about); })) << "its OK button closes the box";
    ASSERT_EQ(d.StopPanel(), 0) << d.PanelErrors();
}

// "No empty ranges": a message box over the auto-stepping dialog, itself modal over the panel (an
// auto-stepping entry covers every frequency the receiver tunes: "New" has no room left). The
// dialog comes back in `dialog`.
Window OpenNoEmptyRangesBox(DesktopInput& d, Window panel, Window& dialog) {
    dialog = d.OpenByKeys(
        panel,
        [&] { return d.OpensAMenu(XK_o, true) && d.User().Type(XK_a); },
        kAutostepTitle);
    if (!dialog || ::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return 0;
    Window box = 0;
    for (int tries = 0; tries < 10 && !box; ++tries) {
        // Where the dialog shows now: a manager may place it again after it showed.
        int x = 0, y = 0;
        EXPECT_TRUE(d.User().Origin(dialog, x, y));
        EXPECT_TRUE(d.Hand().Press(x + 43, y + 268)) << "its \"New\" button";
        Eventually([&] { return (box = d.User().FindShown("Talvenor Q745")) != 0 && box != panel; }, std::chrono::seconds(5));
    }
    EXPECT_NE(box, 0u) << "\"No empty ranges\" shows; debug output:\n" << d.DebugOutput();
    return box;
}

void WriteAllCoveringAutostep(DesktopInput& d) {
    TRangeRecord all{};
    all.lower = 100'000;
    all.upper = 2'000'000'000LL;
    all.step = 1000;
    ASSERT_TRUE(WriteRecordFile<TRangeRecord>(d.DataFile("autostep.45s"), std::vector<TRangeRecord>{all}));
}

// The message box over the modal dialog, with the pointer on the dialog the box disabled (a
// manager whose focus follows the pointer gives that dialog the focus). The focus moves a few times
// at most, the panel goes on, and the first stop signal closes it in order with its settings saved
// while the box shows.
void AMessageBoxOverAModalDialog(DesktopInput& d) {
    WriteAllCoveringAutostep(d);
    if (::testing::Test::HasFatalFailure()) return;
    const Window panel = d.StartPanel();
    Window autostep = 0;
    const Window box = OpenNoEmptyRangesBox(d, panel, autostep);
    if (!box || ::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
    int x = 0, y = 0;
    ASSERT_TRUE(d.User().Origin(autostep, x, y));
    // The pointer on the disabled dialog, beside the box.
    int bx = 0, by = 0;
    ASSERT_TRUE(d.User().Origin(box, bx, by));
    XWindowAttributes boxAt{}, dialogAt{};
    ASSERT_TRUE(XGetWindowAttributes(d.User().display(), box, &boxAt));
    ASSERT_TRUE(XGetWindowAttributes(d.User().display(), autostep, &dialogAt));
    const int px = bx + boxAt.width + 10 < x + dialogAt.width ? bx + boxAt.width + 10 : x + 10;
    const int py = y + dialogAt.height - 10;
    DesktopWatch watch(d.DisplayName());
    for (Window w : {panel, autostep, box}) watch.WatchFocusOf(w);
    ASSERT_TRUE(d.User().MovePointer(px, py));
    d.User().MovePointer(px + 3, py - 3);
    // A user who leaves the pointer there sees the focus settle.
    int changes = 0;
    for (int tries = 0; tries < 10; ++tries) {
        changes = watch.During(3.0).focusChanges;
        if (changes <= 2) break;
    }
    EXPECT_LE(changes, 2) << "the focus keeps moving between the box and the dialog it disabled";
    EXPECT_TRUE(d.User().StackedAbove(box, autostep)) << "the box lies above the dialog";
    EXPECT_TRUE(d.User().Viewable(box));
    // Ctrl-C or SIGTERM, once.
    EXPECT_EQ(d.StopPanel(), 0) << "the first stop signal closes the panel: " << d.PanelErrors();
    EXPECT_NE(d.Settings().find("Freq=1000000"), std::string::npos) << "settings saved:\n" << d.Settings();
}

// --- the panel asked to close while a box shows ---

// The demodulator's setup window, opened by its "Setup" button beside its mode buttons on the panel.
constexpr Spot kDemodSetupButton{1055, 61};
constexpr const char* kDemodSetupTitle = "Q745 Demodulator Setup";
// Its "About" button, from the setup window's top left corner.
constexpr Spot kDemodAboutButton{239, 387};
constexpr const char* kDemodAboutTitle = "About";

Window OpenDemodSetup(DesktopInput& d, Window panel) {
    Window setup = 0;
    for (int tries = 0; tries < 10 && !d.User().Viewable(setup); ++tries) {
        d.PressAt(panel, kDemodSetupButton);
        Eventually([&] { return d.User().Viewable(setup = d.User().FindShown(kDemodSetupTitle)); }, std::chrono::seconds(5));
    }
    EXPECT_TRUE(d.User().Viewable(setup)) << "the demodulator's setup window opens; debug output:\n" << d.DebugOutput();
    return d.User().Viewable(setup) ? setup : 0;
}

// The demodulator's own about box: a modal loop of the plug-in's, on the stack while it shows.
Window OpenDemodAbout(DesktopInput& d, Window panel) {
    const Window setup = OpenDemodSetup(d, panel);
    if (!setup) return 0;
    int x = 0, y = 0;
    EXPECT_TRUE(d.User().Origin(setup, x, y));
    Window about = 0;
    for (int tries = 0; tries < 10 && !about; ++tries) {
        EXPECT_TRUE(d.Hand().Press(x + kDemodAboutButton.x, y + kDemodAboutButton.y)) << "no XTEST library";
        Eventually([&] { return (about = d.User().FindShown(kDemodAboutTitle)) != 0; }, std::chrono::seconds(5));
    }
    EXPECT_NE(about, 0u) << "the demodulator's about box opens; debug output:\n" << d.DebugOutput();
    return about;
}

// Help > About, the panel's own modal dialog.
Window OpenPanelAbout(DesktopInput& d, Window panel) {
    return d.OpenByKeys(panel, [&] { return d.OpensAMenu(XK_h, true) && d.User().Type(XK_a); }, kAboutTitle, false);
}

// The panel's message box "No empty ranges" over its auto-stepping dialog.
Window OpenPanelMessageBoxOverADialog(DesktopInput& d, Window panel) {
    Window dialog = 0;
    return OpenNoEmptyRangesBox(d, panel, dialog);
}

// A box that shows when the panel is asked to close: what the panel needs before it starts for the
// box to come (nothing: null), and how the user opens it.
struct OpenBox {
    void (*prepare)(DesktopInput&);
    Window (*open)(DesktopInput&, Window panel);
};
// How the panel is asked to close.
enum class CloseBy { StopSignal, CloseButton };

// The first SIGTERM, or the manager's close button on the panel (which a box of the plug-in's
// leaves enabled), while a box shows closes the panel in order: the box goes as the panel's close
// ends it, no crash, exit status 0, the settings saved and the recording completed.
void ThePanelClosesInOrderWhileABoxShows(DesktopInput& d, OpenBox box, CloseBy how) {
    if (box.prepare) box.prepare(d);
    if (::testing::Test::HasFatalFailure()) return;
    const Window panel = d.StartPanel();
    const Window shown = box.open(d, panel);
    if (!shown || ::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
    ASSERT_TRUE(d.User().Viewable(shown));
    ASSERT_TRUE(Eventually([&] { return d.RecordingSize() > 44; })) << "the panel plays";
    if (how == CloseBy::StopSignal) {
        EXPECT_EQ(d.StopPanel(), 0) << "the first stop signal closes the panel in order: " << d.PanelErrors();
    } else {
        d.User().Close(panel);
        EXPECT_EQ(d.PanelEnds(), 0) << "the close button closes the panel in order: " << d.PanelErrors();
    }
    EXPECT_NE(d.Settings().find("Freq=1000000"), std::string::npos) << "settings saved:\n" << d.Settings();
    d.ExpectCompleteRecording();
}

// The demodulator's setup window, opened by a click, is the program's active window; the user
// points at the panel and types its key. Where the server gives the keys to the window under the
// pointer, the key lands on the panel and opens the recall list.
void AKeyTypedOverThePanelReachesIt(DesktopInput& d) {
    const Window panel = d.StartPanel();
    const Window setup = OpenDemodSetup(d, panel);
    if (!setup || ::testing::Test::HasFatalFailure()) return;
    EXPECT_NE(OpenRecallList(d, panel), 0u) << "R typed over the panel opens the recall list";
    EXPECT_TRUE(d.User().Viewable(setup)) << "the setup window stays open";
    EXPECT_EQ(d.StopPanel(), 0) << d.PanelErrors();
}

constexpr OpenBox kDemodAbout{nullptr, OpenDemodAbout};
constexpr OpenBox kDemodSetup{nullptr, OpenDemodSetup};
constexpr OpenBox kPanelAbout{nullptr, OpenPanelAbout};
constexpr OpenBox kPanelMessageBoxOverADialog{WriteAllCoveringAutostep, OpenPanelMessageBoxOverADialog};

const Scenario kScenarios[] = {
    {"ATitleBarPressThenAClickOnThePanelWhereItsListLay", true, false,
     [](DesktopInput& d) { AClickReachesThePanelRaisedAboveItsOwnWindow(d, Raise::TitleBar); },
     Needs::Stacking},
    {"APagersRaiseThenAClickOnThePanelWhereItsListLay", true, false,
     [](DesktopInput& d) { AClickReachesThePanelRaisedAboveItsOwnWindow(d, Raise::Pager); },
     Needs::Stacking},
    {"APagersRaiseThenTheWheelOnThePanelWhereItsListLay", true, false,
     [](DesktopInput& d) { TheWheelReachesThePanelRaisedAboveItsOwnWindow(d, Raise::Pager); },
     Needs::Stacking},
    {"AlwaysOnTopThenTheWheelOnThePanelWhereItsListLay", true, true,
     [](DesktopInput& d) { TheWheelReachesThePanelRaisedAboveItsOwnWindow(d, Raise::AlwaysOnTop); },
     Needs::Stacking},
    {"ATitleBarPressOnTheDisabledPanelLeavesTheModalBoxAbove", true, false,
     [](DesktopInput& d) { AModalDialogStaysAboveItsDisabledOwner(d, Raise::TitleBar); }},
    {"APagersRaiseOfTheDisabledPanelLeavesTheModalBoxAbove", true, false,
     [](DesktopInput& d) { AModalDialogStaysAboveItsDisabledOwner(d, Raise::Pager); }},
    {"AlwaysOnTopForTheDisabledPanelLeavesTheModalBoxAbove", true, true,
     [](DesktopInput& d) { AModalDialogStaysAboveItsDisabledOwner(d, Raise::AlwaysOnTop); }},
    {"AMessageBoxOverAModalDialogSettlesAndTheFirstStopSignalSaves", false, false, AMessageBoxOverAModalDialog},
    {"AKeyTypedOverThePanelReachesItWithTheDemodulatorsSetupActive", false, false, AKeyTypedOverThePanelReachesIt,
     Needs::KeysFollowingThePointer},
};

void PrintTo(const Scenario* s, std::ostream* out) { *out << s->name; }

TEST_P(DesktopInput, Scenario) { std::get<1>(GetParam())->run(*this); }

// The boxes a close finds open, each kind of modal loop on the stack: the plug-in's own, the
// panel's, two of the panel's one inside the other; and the plug-in's window that runs none. The
// close does not depend on the manager: run without one and under one whose focus follows the
// pointer.
const Scenario kStopScenarios[] = {
    {"TheDemodulatorsAboutBoxOverItsSetup", false, false,
     [](DesktopInput& d) { ThePanelClosesInOrderWhileABoxShows(d, kDemodAbout, CloseBy::StopSignal); }},
    {"TheDemodulatorsSetup", false, false,
     [](DesktopInput& d) { ThePanelClosesInOrderWhileABoxShows(d, kDemodSetup, CloseBy::StopSignal); }},
    {"ThePanelsAboutBox", false, false,
     [](DesktopInput& d) { ThePanelClosesInOrderWhileABoxShows(d, kPanelAbout, CloseBy::StopSignal); }},
    {"ThePanelsMessageBoxOverItsDialog", false, false,
     [](DesktopInput& d) { ThePanelClosesInOrderWhileABoxShows(d, kPanelMessageBoxOverADialog, CloseBy::StopSignal); }},
    {"TheCloseButtonWhileTheDemodulatorsAboutBoxShows", false, false,
     [](DesktopInput& d) { ThePanelClosesInOrderWhileABoxShows(d, kDemodAbout, CloseBy::CloseButton); }},
};
std::vector<Manager> StopManagers() {
    std::vector<Manager> some;
    for (const Manager& m : kManagers)
        if (std::string(m.program).empty() || std::string(m.program) == "jwm") some.push_back(m);
    return some;
}

INSTANTIATE_TEST_SUITE_P(CloseWhileABoxShows, DesktopInput,
                         ::testing::Combine(::testing::ValuesIn(StopManagers()), ::testing::ValuesIn(RowsOf(kStopScenarios))),
                         ManagerAndScenarioName());

INSTANTIATE_TEST_SUITE_P(Managers, DesktopInput,
                         ::testing::Combine(::testing::ValuesIn(kManagers), ::testing::ValuesIn(RowsOf(kScenarios))),
                         ManagerAndScenarioName());

} // namespace
} // namespace lxq::desktopinputtest
