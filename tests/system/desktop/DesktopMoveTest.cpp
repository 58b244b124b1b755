// The demodulator plug-in's own windows on a desktop: each draws its own caption, and a user drags
// it there to move the window, under every window manager (and none). The manager never sees these
// windows (override-redirect), so the program's own move does it: the drag moves the window as far
// as the pointer went (the X server's geometry), Escape during a drag puts it back, and the program
// agrees where it is: a press on its caption at the new place drags it again, a button there
// answers. One table of managers (Desktop.h's) times windows; a manager missing from the machine
// skips.

#include "tests/system/SystemRig.h"
#include "tests/system/service/SlopeRecord.h"

// Last: Xlib defines macros (None, Status...) that must not reach the program's headers.
#include "tests/system/desktop/Desktop.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

// A namespace of its own: the desktop test files are built as one unit.
namespace lxq::desktopmovetest {
namespace {

using namespace lxq::desktoptest;
using namespace lxq::systemtest;

constexpr const char* kPanelTitle = "Talvenor Q745e - #SIMU0001";
constexpr const char* kSetupTitle = "Q745 Demodulator Setup";
constexpr const char* kAboutTitle = "About";
constexpr const char* kStudyTitleEnd = " Demodulator Structure";
constexpr const char* kSlopeTitle = "IF spectrum slope compensation";

// Places from a window's top left corner.
struct Spot {
    int x, y;
};
constexpr Spot kSetupButton{1055, 61};  // on the panel, beside the demodulator's mode buttons
constexpr Spot kAboutButton{239, 387};  // on the setup window
constexpr Spot kOwnCaption{40, 5};      // on each of the plug-in's windows: its title bar, above the text
// How far the user drags: well inside the screen from where each window opens.
constexpr int kDragX = 150;
constexpr int kDragY = 100;

// The restacks and moves of one window among the root's children, as the server tells whoever
// listens on the root, heard on a connection of its own.
class ConfigureCounter {
public:
    ConfigureCounter(const std::string& display, Window w) : d_(XOpenDisplay(display.c_str())), w_(w) {
        if (!d_) return;
        XSelectInput(d_, DefaultRootWindow(d_), SubstructureNotifyMask);
        XSync(d_, False);
    }
    ~ConfigureCounter() {
        if (d_) XCloseDisplay(d_);
    }
    ConfigureCounter(const ConfigureCounter&) = delete;
    ConfigureCounter& operator=(const ConfigureCounter&) = delete;
    // How many the server told of so far.
    int Count() {
        if (!d_) return -1;
        XSync(d_, False);
        while (XPending(d_) > 0) {
            XEvent ev;
            XNextEvent(d_, &ev);
            if (ev.type == ConfigureNotify && ev.xconfigure.window == w_) ++count_;
        }
        return count_;
    }

private:
    Display* d_;
    Window w_;
    int count_ = 0;
};

class DesktopMove;
// A window of the plug-in's and how the user opens it.
struct PluginWindow {
    const char* name;
    bool serviceMode; // the panel started with "/d"
    Window (*open)(DesktopMove&, Window panel);
    // A control at the window's new place answers a click (null: the drag back alone tells).
    void (*clickAtNewPlace)(DesktopMove&, Window moved);
};

class DesktopMove : public ::testing::TestWithParam<std::tuple<Manager, const PluginWindow*>> {
protected:
    void SetUp() override {
        const Manager& m = std::get<0>(GetParam());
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
    bool ManagerRuns() const { return manager_.has_value(); }
    DesktopUser& User() { return *user_; }
    DesktopHand& Hand() { return *hand_; }

    // The panel started, shown (framed when a manager runs) and done starting.
    Window StartPanel(bool serviceMode) {
        panel_.emplace(PanelOnDesktop(server_.Name(), folder_.Path(), folder_.File("run-audio.wav"),
                                      serviceMode ? std::vector<std::string>{"/d"} : std::vector<std::string>{}));
        Window panel = 0;
        EXPECT_TRUE(Eventually(
            [&] {
                panel = User().Find(kPanelTitle);
                return User().Viewable(panel) && (!ManagerRuns() || User().Managed(panel));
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

    bool PressAt(Window w, Spot at) {
        int x = 0, y = 0;
        return User().Origin(w, x, y) && Hand().Press(x + at.x, y + at.y);
    }
    bool Origin(Window w, int& x, int& y) { return User().Origin(w, x, y); }

    // A user's drag from a window's caption: the button pressed at a point of the caption, the
    // pointer taken by (dx, dy) in steps and held there (a few pixels' wobble, as a hand holds it)
    // until the window shows there or a while passed, and let go. Answers false without XTEST.
    bool Drag(Window w, Spot from, int dx, int dy) {
        if (!Grab(w, from) || !Pull(w, dx, dy)) return false;
        return LetGo();
    }
    // The button pressed on the window at a point of its own (once it shows there: on top, and
    // drawn, the window's own background being white until the program paints it).
    bool Grab(Window w, Spot at) {
        int x = 0, y = 0;
        if (!Origin(w, x, y)) return false;
        x += at.x;
        y += at.y;
        const Window frame = User().RootLevel(w);
        EXPECT_TRUE(Eventually([&] { return Hand().OnTopAt(x, y, {frame, w}) != 0 && Drawn(w, x, y); }))
            << "the window shows its caption on top";
        return User().MovePointer(x, y) && Hand().Button(x, y, true);
    }
    // The held pointer taken from the grabbed point (where the window lay then) by (dx, dy): the
    // window is expected to follow it there.
    bool Pull(Window w, int dx, int dy) {
        using namespace std::chrono_literals;
        int x0 = 0, y0 = 0;
        Window child = 0;
        unsigned mask = 0;
        int wx = 0, wy = 0;
        Window root = 0;
        if (!XQueryPointer(User().display(), DefaultRootWindow(User().display()), &root, &child, &x0, &y0, &wx, &wy,
                           &mask))
            return false;
        int startX = 0, startY = 0;
        if (!Origin(w, startX, startY)) return false;
        constexpr int kSteps = 10;
        for (int step = 1; step <= kSteps; ++step) {
            std::this_thread::sleep_for(40ms);
            if (!User().MovePointer(x0 + dx * step / kSteps, y0 + dy * step / kSteps)) return false;
        }
        const auto there = [&] {
            int x = 0, y = 0;
            return Origin(w, x, y) && x == startX + dx && y == startY + dy;
        };
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (!there() && std::chrono::steady_clock::now() < until) {
            User().MovePointer(x0 + dx + 1, y0 + dy + 1);
            std::this_thread::sleep_for(50ms);
            User().MovePointer(x0 + dx, y0 + dy);
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }
    // The button let go where the pointer is; the user's next press waits a while for the drag to
    // end: the pointer no longer held.
    bool LetGo() {
        Window root = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(User().display(), DefaultRootWindow(User().display()), &root, &child, &x, &y, &wx, &wy, &mask);
        if (!Hand().Button(x, y, false)) return false;
        Eventually([&] { return Hand().PointerFree(); }, std::chrono::seconds(3));
        return true;
    }
    // Whether the window lies with its top left corner at a point of the screen, once the
    // program had time to get there; where it lies instead, when not.
    ::testing::AssertionResult LiesAt(Window w, int x, int y) {
        int ox = 0, oy = 0;
        if (Eventually([&] { return Origin(w, ox, oy) && ox == x && oy == y; })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "it lies at " << ox << "," << oy << ", not " << x << "," << y;
    }

    // Whether the window shows something else than its white background at a point of the screen.
    bool Drawn(Window w, int x, int y) {
        int wx = 0, wy = 0;
        if (!Origin(w, wx, wy)) return false;
        XImage* image = XGetImage(User().display(), w, x - wx, y - wy, 1, 1, AllPlanes, ZPixmap);
        if (!image) return false;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return (pixel & 0xFFFFFF) != 0xFFFFFF;
    }

    // A shown window whose title ends so (0: none).
    Window FindShownEnding(const std::string& end) {
        XSync(User().display(), False);
        return FindEnding(DefaultRootWindow(User().display()), end);
    }

private:
    Window FindEnding(Window w, const std::string& end) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(User().display(), w, &root, &parent, &children, &count)) return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            const std::string title = User().Title(children[i]);
            if (title.size() >= end.size() && title.compare(title.size() - end.size(), end.size(), end) == 0 &&
                User().Viewable(children[i]))
                found = children[i];
            else
                found = FindEnding(children[i], end);
        }
        if (children) XFree(children);
        return found;
    }

protected:
    plat::sys::test::ScopedChannelNamespace ns_{"desktop-move"};
    Folder folder_;
    XServer server_;
    std::optional<DesktopUser> user_;
    std::optional<DesktopHand> hand_;
    std::optional<WindowManager> manager_;
    DriverHost host_{"usb", "noise -125\nstation 1000000 -60 am tone=1000 depth=0.5\n", folder_};
    std::optional<lxq_test::ChildProgram> panel_;
    std::string errors_;
};

// --- the windows ---

Window OpenSetup(DesktopMove& d, Window panel) {
    Window setup = 0;
    for (int tries = 0; tries < 10 && !setup; ++tries) {
        EXPECT_TRUE(d.PressAt(panel, kSetupButton)) << "no XTEST library";
        Eventually([&] { return (setup = d.User().FindShown(kSetupTitle)) != 0; }, std::chrono::seconds(5));
    }
    EXPECT_NE(setup, 0u) << "the setup window opens; debug output:\n" << d.DebugOutput();
    return setup;
}

Window OpenAbout(DesktopMove& d, Window panel) {
    const Window setup = OpenSetup(d, panel);
    if (!setup) return 0;
    Window about = 0;
    for (int tries = 0; tries < 10 && !about; ++tries) {
        EXPECT_TRUE(d.PressAt(setup, kAboutButton)) << "no XTEST library";
        Eventually([&] { return (about = d.User().FindShown(kAboutTitle)) != 0; }, std::chrono::seconds(5));
    }
    EXPECT_NE(about, 0u) << "the about box opens; debug output:\n" << d.DebugOutput();
    return about;
}

Window OpenStudy(DesktopMove& d, Window panel) {
    const Window setup = OpenSetup(d, panel);
    if (!setup) return 0;
    XWindowAttributes at{};
    if (!XGetWindowAttributes(d.User().display(), setup, &at)) return 0;
    // "View demodulator structure", at the bottom right of the mode pages.
    const Spot structure{262 + (at.width - 266) - 126 + 60, 26 + 279 + 16};
    Window study = 0;
    for (int tries = 0; tries < 10 && !study; ++tries) {
        EXPECT_TRUE(d.PressAt(setup, structure)) << "no XTEST library";
        Eventually([&] { return (study = d.FindShownEnding(kStudyTitleEnd)) != 0; }, std::chrono::seconds(5));
    }
    EXPECT_NE(study, 0u) << "the study window opens; debug output:\n" << d.DebugOutput();
    return study;
}

Window OpenSlopeCompensation(DesktopMove& d, Window) {
    Window slope = 0;
    EXPECT_TRUE(Eventually([&] { return (slope = d.User().FindShown(kSlopeTitle)) != 0; }))
        << "service mode shows the slope compensation; debug output:\n" << d.DebugOutput();
    return slope;
}

// The setup window's "About" button, where the window now lies, opens the about box.
void AboutButtonAnswers(DesktopMove& d, Window setup) {
    Window about = 0;
    for (int tries = 0; tries < 5 && !about; ++tries) {
        ASSERT_TRUE(d.PressAt(setup, kAboutButton));
        Eventually([&] { return (about = d.User().FindShown(kAboutTitle)) != 0; }, std::chrono::seconds(5));
    }
    EXPECT_NE(about, 0u) << "a click on the About button at the setup window's new place opens the box";
}

const PluginWindow kWindows[] = {
    {"TheDemodulatorsSetup", false, OpenSetup, AboutButtonAnswers},
    {"TheDemodulatorsAboutBoxOverItsSetup", false, OpenAbout, nullptr},
    {"TheDemodulatorsStudyWindow", false, OpenStudy, nullptr},
    {"TheSlopeCompensationInServiceMode", true, OpenSlopeCompensation, nullptr},
};

TEST_P(DesktopMove, ItsOwnCaptionDragsTheWindow) {
    const PluginWindow& pw = *std::get<1>(GetParam());
    if (pw.serviceMode) StoreSlopeKnobs(); // the demodulator of the service switch checks the slope record
    const Window panel = StartPanel(pw.serviceMode);
    if (!panel || HasFatalFailure()) return;
    const Window w = pw.open(*this, panel);
    if (!w || HasFatalFailure()) return;

    // The drag of its own caption.
    int x0 = 0, y0 = 0;
    ASSERT_TRUE(Origin(w, x0, y0));
    // Nothing else moves or restacks meanwhile: the panel's frame (the panel itself without a
    // manager) raised over the window dragged for a moment would take the next press.
    ConfigureCounter panelConfigures(server_.Name(), User().RootLevel(panel));
    if (!Drag(w, kOwnCaption, kDragX, kDragY)) GTEST_SKIP() << "no XTEST library";
    EXPECT_TRUE(LiesAt(w, x0 + kDragX, y0 + kDragY))
        << "the window moved as far as the pointer; it started at " << x0 << "," << y0;
    int x1 = 0, y1 = 0;
    Origin(w, x1, y1);
    SCOPED_TRACE("moved to " + std::to_string(x1) + "," + std::to_string(y1));

    // Escape while the button is held puts the window back where this drag found it; the release
    // after it moves nothing.
    ASSERT_TRUE(Grab(w, kOwnCaption));
    ASSERT_TRUE(Pull(w, kDragX / 2, kDragY / 2));
    EXPECT_TRUE(LiesAt(w, x1 + kDragX / 2, y1 + kDragY / 2)) << "the window follows the held pointer";
    ASSERT_TRUE(User().Type(XK_Escape));
    EXPECT_TRUE(LiesAt(w, x1, y1)) << "Escape puts the window back";
    ASSERT_TRUE(LetGo());
    EXPECT_TRUE(LiesAt(w, x1, y1)) << "the release after Escape moves nothing";

    // The program agrees where it is: its caption there drags it again, back where it was.
    ASSERT_TRUE(Drag(w, kOwnCaption, -kDragX, -kDragY));
    EXPECT_TRUE(LiesAt(w, x0, y0)) << "a drag from the caption at the new place brings it back";
    EXPECT_EQ(panelConfigures.Count(), 0) << "the panel restacked or moved while the window was dragged";
    if (pw.clickAtNewPlace) {
        ASSERT_TRUE(Drag(w, kOwnCaption, kDragX, kDragY));
        EXPECT_TRUE(LiesAt(w, x0 + kDragX, y0 + kDragY));
        pw.clickAtNewPlace(*this, w);
    }
    EXPECT_TRUE(User().Viewable(w));
    EXPECT_EQ(DebugOutput().find("X protocol error"), std::string::npos) << DebugOutput();
    EXPECT_EQ(StopPanel(), 0) << PanelErrors();
}

void PrintTo(const PluginWindow* w, std::ostream* out) { *out << w->name; }

INSTANTIATE_TEST_SUITE_P(Managers, DesktopMove, ::testing::Combine(::testing::ValuesIn(kManagers), ::testing::ValuesIn(RowsOf(kWindows))),
                         ManagerAndScenarioName{});

} // namespace
} // namespace lxq::desktopmovetest
