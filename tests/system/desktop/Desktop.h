#pragma once
// A desktop of the test's own: an X server (Xvfb on a display of its own) that the test may kill,
// a window manager from the machine (openbox, icewm, twm, jwm, fluxbox, xfwm4, i3) started and stopped
// on it, and a user's look at it through Xlib: which windows are managed, how the manager stacks
// them (_NET_CLIENT_LIST_STACKING, or the root's children for a manager without EWMH), their
// _NET_WM_STATE, and what a user's clicks and a pager would ask of the manager.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/ChildProgram.h"
#include "tests/system/service/XScreen.h"

extern char** environ;

namespace lxq::desktoptest {

// The home PanelOnDesktop starts the panel in: its config names the folder the plug-ins are
// looked for in, and its documents folder is there for the panel's own settings file.
inline void PrepareHome(const std::string& home, const std::string& pluginFolder) {
    std::filesystem::create_directories(home + "/config/lxq745");
    std::filesystem::create_directories(home + "/documents/Talvenor/Q745");
    std::ofstream(home + "/config/lxq745/settings.ini") << "[Software\\KVR]\nSearchPath=" << pluginFolder << "\n";
}

// The front panel as the desktop tests start it: on the test's display, with the test's folder as
// its home, config and documents, its audio into a file at the pace of a sound card, and its debug
// output in the folder (with /g it says there when its start is over).
inline lxq_test::ChildSetup PanelOnDesktop(const std::string& display, const std::string& folder, const std::string& wav,
                                           const std::vector<std::string>& moreArgs = {}) {
    lxq_test::ChildSetup setup;
    setup.args = {"lxq745", "/g"};
    setup.args.insert(setup.args.end(), moreArgs.begin(), moreArgs.end());
    setup.output = false;
    setup.errors = true;
    setup.deathSignal = SIGKILL;
    setup.environment = {"LXQ_WIN_BACKEND", "DISPLAY=" + display, "HOME=" + folder,
                         "XDG_CONFIG_HOME=" + folder + "/config", "XDG_DOCUMENTS_DIR=" + folder + "/documents",
                         "LXQ745_AUDIO=file", "LXQ745_AUDIO_PACED=1", "LXQ745_AUDIO_OUT=" + wav,
                         "LXQ745_DEBUG_OUTPUT=" + folder + "/debug-output.txt"};
    return setup;
}

// Whether a program is on the PATH.
inline bool Installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// Xvfb on the first free display number (it says which), until the object goes or Kill().
using XServer = lxq::systemtest::VirtualScreen;

// A message bus of the test's own in the role of the desktop session's: a manager that keeps its
// settings in a settings daemon on the session bus (xfwm4 does not start without one) has the
// daemon started there, reading the test's folder, and no manager reaches the user's session.
class SessionBus {
public:
    explicit SessionBus(const std::string& home) {
        const std::string runtime = home + "/runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        lxq_test::ChildSetup setup;
        // Its socket in the test's folder: a test killed at its time limit leaves none in /tmp.
        setup.args = {"PATH:dbus-daemon", "--session", "--nofork", "--print-address=1",
                      "--address=unix:dir=" + runtime};
        // What the bus starts on demand (the settings daemon) inherits this: the test's folders.
        setup.environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                             "XDG_DATA_HOME=" + home + "/.local/share", "XDG_CACHE_HOME=" + home + "/.cache",
                             "XDG_RUNTIME_DIR=" + runtime, "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"};
        // Its complaints and those of what it starts go to the test's folder, not the test's output.
        log_ = open((home + "/session-bus.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        setup.errorsTo = log_;
        process_.emplace(std::move(setup));
        address_ = lxq_test::ReadLine(process_->Output());
        while (!address_.empty() && (address_.back() == '\r' || address_.back() == '\n')) address_.pop_back();
    }
    ~SessionBus() {
        process_->Signal(SIGTERM);
        process_->EndsWithin(std::chrono::seconds(10));
        if (log_ >= 0) close(log_);
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    // Empty when the daemon did not start (a manager that needs it then does not start either).
    const std::string& Address() const { return address_; }

private:
    int log_ = -1;
    std::optional<lxq_test::ChildProgram> process_;
    std::string address_;
};

// The settings a manager reads from the test's home instead of the user's, where its own defaults
// would slow or disturb the tests.
inline void WriteManagerConfig(const std::string& program, const std::string& home) {
    if (program == "xfwm4") {
        // Its compositor has every window drawn off the screen and paints the screen from the
        // copies: more work on a loaded machine, and what a window draws shows only once the
        // manager has come round to paint it.
        const std::string folder = home + "/.config/xfce4/xfconf/xfce-perchannel-xml";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/xfwm4.xml") << R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfwm4" version="1.0">
  <property name="general" type="empty">
    <property name="use_compositing" type="bool" value="false"/>
  </property>
</channel>
)";
    }
    if (program == "fluxbox") {
        // The wallpaper left alone ("unset"; "none" still restores the last one), so it starts no
        // helper. Its style's wallpaper is set by a helper that, when that fails (as on these
        // machines), opens a message box at whatever moment it gets there; the box takes the
        // focus and lies over whatever the test shows then (a dialog's OK button). And a helper
        // that ends while fluxbox starts has broken fluxbox's own connection ("fatal IO error 10
        // (No child processes)"): the test then finds no manager.
        const std::string folder = home + "/.fluxbox";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/overlay") << "background: unset\n";
    }
    if (program == "i3") {
        // Its defaults otherwise (tiles, focus following the pointer, dialogs floating); without
        // a config of its own it would read the machine's, which starts a bar and asks at its
        // first start which modifier to use.
        const std::string folder = home + "/.config/i3";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/config") << R"(# i3 config file (v4)
font pango:monospace 8
)";
    }
}

// A window manager of the machine running on the display, until Stop() or the object goes; its
// home, its config and its session are the test's.
class WindowManager {
public:
    WindowManager(const std::string& program, const std::string& display, const std::string& home) {
        WriteManagerConfig(program, home);
        bus_.emplace(home);
        lxq_test::ChildSetup setup;
        setup.args = {"PATH:" + program};
        setup.output = false;
        setup.environment = {"DISPLAY=" + display,
                             "HOME=" + home,
                             "XDG_CONFIG_HOME=" + home + "/.config",
                             "XDG_DATA_HOME=" + home + "/.local/share",
                             "XDG_CACHE_HOME=" + home + "/.cache",
                             "DBUS_SESSION_BUS_ADDRESS=" + bus_->Address(),
                             "SESSION_MANAGER",
                             // A toolkit's accessibility bridge would start a bus of its own beside
                             // the test's, for no one to read.
                             "NO_AT_BRIDGE=1"};
        process_.emplace(std::move(setup));
    }
    ~WindowManager() { Stop(); }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    // As a user ends a manager: SIGTERM, and SIGKILL when it does not end. fluxbox can hang in
    // its own SIGTERM handler (an X call made there while the signal came inside another).
    void Stop() {
        if (process_) {
            process_->Signal(SIGTERM);
            process_->EndsWithin(std::chrono::seconds(10));
            process_.reset();
        }
        bus_.reset();
    }
    bool Running() { return process_ && !process_->Ended(); }

private:
    std::optional<SessionBus> bus_;
    std::optional<lxq_test::ChildProgram> process_;
};

// The test's own connection to the display: it looks as a user looks, and asks what a user's
// clicks on a frame, a task bar or a pager ask of the manager.
class DesktopUser {
public:
    explicit DesktopUser(const std::string& display) {
        display_ = XOpenDisplay(display.c_str());
        if (!display_) return;
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); // windows vanish under a look
        root_ = DefaultRootWindow(display_);
    }
    ~DesktopUser() {
        if (display_) XCloseDisplay(display_);
    }
    DesktopUser(const DesktopUser&) = delete;
    DesktopUser& operator=(const DesktopUser&) = delete;
    Display* display() const { return display_; }
    Atom AtomOf(const char* name) { return XInternAtom(display_, name, False); }

    std::vector<unsigned long> Property(Window w, const char* name, Atom type) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        if (XGetWindowProperty(display_, w, AtomOf(name), 0, 4096, False, type, &actual, &format, &count, &after,
                               &data) == Success &&
            data && format == 32) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values.assign(items, items + count);
        }
        if (data) XFree(data);
        return values;
    }
    std::string Title(Window w) {
        char* name = nullptr;
        std::string title;
        if (XFetchName(display_, w, &name) && name) title = name;
        if (name) XFree(name);
        return title;
    }
    Window Parent(Window w) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, w, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        return parent;
    }
    // The root's child that holds a window: the manager's frame, or the window itself.
    Window RootLevel(Window w) {
        for (int depth = 0; depth < 16 && w; ++depth) {
            const Window parent = Parent(w);
            if (parent == 0 || parent == root_) return w;
            w = parent;
        }
        return w;
    }
    // A window of this title anywhere in the tree (0: none).
    Window Find(const std::string& title) {
        XSync(display_, False);
        return FindBelow(root_, title);
    }
    // A window of this title that shows (0: none): another of the same title may be hidden.
    Window FindShown(const std::string& title) {
        XSync(display_, False);
        return FindBelow(root_, title, true);
    }
    // The windows without a frame that show among the root's children: menus, hints, splashes.
    std::vector<Window> ShownUnframed() {
        XSync(display_, False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        std::vector<Window> shown;
        if (XQueryTree(display_, root_, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes at{};
                if (XGetWindowAttributes(display_, children[i], &at) && at.map_state == IsViewable &&
                    at.override_redirect)
                    shown.push_back(children[i]);
            }
        }
        if (children) XFree(children);
        return shown;
    }
    // The window a window is transient for (ICCCM's WM_TRANSIENT_FOR; 0: none).
    Window TransientFor(Window w) {
        Window owner = 0;
        return XGetTransientForHint(display_, w, &owner) ? owner : 0;
    }
    bool Viewable(Window w) {
        XWindowAttributes at{};
        return w && XGetWindowAttributes(display_, w, &at) && at.map_state == IsViewable;
    }

    // --- the manager ---
    // An EWMH manager's check window, when one runs.
    bool EwmhManagerRuns() {
        XSync(display_, False);
        const auto check = Property(root_, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        if (check.empty()) return false;
        const auto own = Property(check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        return !own.empty() && own[0] == check[0];
    }
    // Managed: in a manager's frame (each of the managers reparents what it manages).
    bool Managed(Window w) { return w && RootLevel(w) != w; }
    // The managed windows bottom first, as an EWMH manager says; else the root's children.
    std::vector<Window> Stacking() {
        XSync(display_, False);
        std::vector<Window> order;
        if (EwmhManagerRuns()) {
            for (unsigned long w : Property(root_, "_NET_CLIENT_LIST_STACKING", XA_WINDOW)) order.push_back(w);
            return order;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, root_, &root, &parent, &children, &count)) order.assign(children, children + count);
        if (children) XFree(children);
        return order;
    }
    // Whether `upper` lies above `lower` on the screen, as the X server stacks the root's children
    // that hold them: an EWMH manager's stacking list need not say (fluxbox lists a window mapped
    // later above one it keeps in its upper layer, below which the window lies).
    bool StackedAbove(Window upper, Window lower) { return OnScreenAbove(upper, lower); }
    bool HasState(Window w, const char* state) {
        const auto states = Property(w, "_NET_WM_STATE", XA_ATOM);
        return std::find(states.begin(), states.end(), AtomOf(state)) != states.end();
    }

    // Whether the manager running says it supports a hint (its _NET_SUPPORTED).
    bool ManagerSupports(const char* hint) {
        const auto supported = Property(root_, "_NET_SUPPORTED", XA_ATOM);
        return std::find(supported.begin(), supported.end(), AtomOf(hint)) != supported.end();
    }

    // --- a user's requests, as a task bar or a pager sends them (source 2) ---
    void Activate(Window w) { ToManager(w, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0}); }
    // The close button: through an EWMH manager, else (no such manager, or a window without a
    // frame, whose own button a user clicks) the protocol message a manager sends.
    void Close(Window w) {
        if (EwmhManagerRuns() && Managed(w)) {
            ToManager(w, "_NET_CLOSE_WINDOW", {CurrentTime, 2, 0});
            return;
        }
        SendCloseMessage(w);
    }
    // Whether keys typed now go to `w`: the server's focus is on it, or the focus follows the pointer
    // (none set, or the root) and the pointer is in it.
    bool KeysGoTo(Window w) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        if (focus == w) return true;
        if (focus != PointerRoot && focus != root_) return false;
        Window root = 0, child = 0;
        int rx = 0, ry = 0, x = 0, y = 0;
        unsigned mask = 0;
        XWindowAttributes at{};
        return XQueryPointer(display_, w, &root, &child, &rx, &ry, &x, &y, &mask) && XGetWindowAttributes(display_, w, &at) &&
               x >= 0 && y >= 0 && x < at.width && y < at.height;
    }
    // Whether an EWMH manager says `w` is the active window.
    bool ManagerSaysActive(Window w) {
        const auto active = Property(root_, "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return !active.empty() && active[0] == w;
    }
    // The manager's message that its close button was pressed, sent straight to the window: what
    // the test does next reaches the program right behind it.
    void SendCloseMessage(Window w) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = AtomOf("WM_PROTOCOLS");
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(AtomOf("WM_DELETE_WINDOW"));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, w, False, NoEventMask, &ev);
        XFlush(display_);
    }
    // Minimise, as the frame's button asks for it (ICCCM's WM_CHANGE_STATE).
    void Iconify(Window w) { ToManager(w, "WM_CHANGE_STATE", {IconicState}); }
    // Back from the task bar: through an EWMH manager as a task bar asks, else mapped again.
    void Restore(Window w) {
        if (EwmhManagerRuns()) {
            Activate(w);
            return;
        }
        XMapWindow(display_, w);
        XFlush(display_);
    }
    // Another workspace shown, as a pager asks (wmctrl -s); one short of workspaces is asked for
    // more first. i3 makes a workspace as one goes to it: asked through its own command.
    bool ShowWorkspace(long index, const std::string& display, bool throughI3) {
        if (throughI3) {
            lxq_test::ChildSetup setup;
            setup.args = {"PATH:i3-msg", "workspace", "number", std::to_string(index + 1)};
            setup.output = false;
            setup.environment = {"DISPLAY=" + display};
            return lxq_test::ChildProgram(std::move(setup)).Wait() == 0;
        }
        const auto count = Property(root_, "_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL);
        if (count.empty() || static_cast<long>(count[0]) <= index) ToManager(root_, "_NET_NUMBER_OF_DESKTOPS", {index + 1});
        ToManager(root_, "_NET_CURRENT_DESKTOP", {index, CurrentTime});
        return true;
    }
    long WmState(Window w) {
        const auto state = Property(w, "WM_STATE", AtomOf("WM_STATE"));
        return state.empty() ? -1 : static_cast<long>(state[0]);
    }
    // A left click at a point of the screen, through the XTEST extension (false: no XTEST library).
    bool Click(int x, int y) {
        using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
        using FakeButton = int (*)(Display*, unsigned, Bool, unsigned long);
        static void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!xtst) return false;
        auto motion = reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent"));
        auto button = reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent"));
        if (!motion || !button) return false;
        motion(display_, -1, x, y, 0);
        button(display_, 1, True, 0);
        button(display_, 1, False, 0);
        XSync(display_, False);
        return true;
    }
    // The pointer moved to a point of the screen, through XTEST (false: no XTEST library).
    bool MovePointer(int x, int y) {
        if (!xtest_.Loaded()) return false;
        xtest_.motion(display_, -1, x, y, 0);
        XSync(display_, False);
        return true;
    }
    // A key typed through XTEST, as a keyboard types it, with the modifier keys held meanwhile
    // (false: no XTEST library, or no key of the keyboard makes a symbol).
    bool Type(KeySym key, std::initializer_list<KeySym> held = {}) {
        if (!xtest_.Loaded()) return false;
        std::vector<KeyCode> down;
        for (KeySym modifier : held) down.push_back(XKeysymToKeycode(display_, modifier));
        const KeyCode code = XKeysymToKeycode(display_, key);
        if (code == 0 || std::count(down.begin(), down.end(), KeyCode{0}) != 0) return false;
        for (KeyCode c : down) xtest_.key(display_, c, True, 0);
        xtest_.key(display_, code, True, 0);
        xtest_.key(display_, code, False, 0);
        for (auto c = down.rbegin(); c != down.rend(); ++c) xtest_.key(display_, *c, False, 0);
        XSync(display_, False);
        return true;
    }
    // Where a window's top left corner lies on the screen.
    bool Origin(Window w, int& x, int& y) {
        Window child = 0;
        return XTranslateCoordinates(display_, w, root_, 0, 0, &x, &y, &child);
    }
    // Whether `upper` lies above `lower` on the screen itself: the order of the root's children
    // that hold them (a window without a frame is in no manager's list).
    bool OnScreenAbove(Window upper, Window lower) {
        XSync(display_, False);
        upper = RootLevel(upper);
        lower = RootLevel(lower);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        std::vector<Window> order;
        if (XQueryTree(display_, root_, &root, &parent, &children, &count)) order.assign(children, children + count);
        if (children) XFree(children);
        const auto u = std::find(order.begin(), order.end(), upper);
        const auto l = std::find(order.begin(), order.end(), lower);
        return u != order.end() && l != order.end() && u > l;
    }

    // Another program's plain window, mapped now.
    Window MapOtherWindow(const std::string& title, int x, int y, int width, int height) {
        const Window w = XCreateSimpleWindow(display_, root_, x, y, static_cast<unsigned>(width),
                                             static_cast<unsigned>(height), 0, 0, 0x808080);
        XStoreName(display_, w, title.c_str());
        XMapWindow(display_, w);
        XSync(display_, False);
        return w;
    }

private:
    Window FindBelow(Window w, const std::string& title, bool shownOnly = false) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, w, &root, &parent, &children, &count)) return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            if (Title(children[i]) == title && (!shownOnly || Viewable(children[i]))) found = children[i];
            else found = FindBelow(children[i], title, shownOnly);
        }
        if (children) XFree(children);
        return found;
    }
    void ToManager(Window w, const char* message, std::vector<long> data) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = AtomOf(message);
        ev.xclient.format = 32;
        for (std::size_t i = 0; i < data.size() && i < 5; ++i) ev.xclient.data.l[i] = data[i];
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        XFlush(display_);
    }

    // The XTEST calls, from the library that comes with the X server (its headers may be missing).
    struct XTest {
        XTest() {
            static void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
            if (!library) return;
            motion = reinterpret_cast<decltype(motion)>(dlsym(library, "XTestFakeMotionEvent"));
            key = reinterpret_cast<decltype(key)>(dlsym(library, "XTestFakeKeyEvent"));
        }
        bool Loaded() const { return motion && key; }
        int (*motion)(Display*, int, int, int, unsigned long) = nullptr;
        int (*key)(Display*, unsigned, Bool, unsigned long) = nullptr;
    };

    Display* display_ = nullptr;
    Window root_ = 0;
    XTest xtest_;
};

} // namespace lxq::desktoptest

namespace lxq::desktoptest {

// The window managers the desktop tests run the panel under ("" for none): ones that follow EWMH
// and one that does not, ones whose focus follows the pointer (twm, jwm and i3 by default: a click
// then sends no focus) and ones where a click gives it, stacking ones and a tiling one. A manager
// missing from the machine skips its rows (scripts/deps installs them).
struct Manager {
    const char* program;
    bool ewmh;
    bool focusFollowsPointer;
    // Tiles what it frames and minimises nothing (i3): it has workspaces instead, and a window is
    // on the screen or on another workspace.
    bool tiling = false;
    // Sets the server's focus on no window of ours, so the server gives each key to the window
    // under the pointer (twm; so does the bare server).
    bool keysFollowThePointer = false;
};
// What a scenario needs of the manager beyond its running: a stacking one (windows lying over one
// another, minimised and restored), or workspaces to leave and come back to.
// Or keys that go to the window under the pointer.
enum class Needs { Nothing, Stacking, Workspaces, KeysFollowingThePointer };
// Why the manager cannot run a scenario (nullptr: it can).
inline const char* Lacks(const Manager& manager, Needs needs) {
    if (needs == Needs::Stacking && manager.tiling)
        return "the scenario needs a stacking manager: a tiling one lays its windows side by side, keeps the "
               "floating ones above the tiles and minimises nothing (it has workspaces instead)";
    if (needs == Needs::Workspaces && !manager.ewmh) return "the scenario needs a manager with workspaces (EWMH)";
    if (needs == Needs::KeysFollowingThePointer && !manager.keysFollowThePointer)
        return "the scenario needs a desktop that gives the keys to the window under the pointer: this one sets "
               "the focus on a window";
    return nullptr;
}

inline constexpr Manager kManagers[] = {
    {"openbox", true, false}, {"icewm", true, false},   {"twm", false, true, false, true},
    {"jwm", true, true},      {"fluxbox", true, false}, {"xfwm4", true, false},
    {"i3", true, true, true}, {"", false, false, false, true}};

// A row of a scenario table left open under one manager: it does not hold there yet, and why
// (skipped with the reason, not passed over).
struct OpenRow {
    const char* manager;
    const char* scenario;
    const char* why;
};
inline const OpenRow* OpenRowFor(std::span<const OpenRow> rows, const Manager& manager, const std::string& scenario) {
    // LXQ_TEST_OPEN_ROWS=1 runs the open rows too, to work on them.
    if (const char* all = std::getenv("LXQ_TEST_OPEN_ROWS"); all && *all == '1') return nullptr;
    for (const OpenRow& row : rows)
        if (std::string(manager.program) == row.manager && scenario == row.scenario) return &row;
    return nullptr;
}

inline void PrintTo(const Manager& m, std::ostream* out) { *out << (*m.program ? m.program : "no manager"); }

// The rows of a scenario table, as the values of a manager x scenario test.
template <typename Scenario, std::size_t N>
std::vector<const Scenario*> RowsOf(const Scenario (&table)[N]) {
    std::vector<const Scenario*> rows;
    for (const Scenario& s : table) rows.push_back(&s);
    return rows;
}

// The name of a manager x scenario test: the manager's program ("none" without one) and the row's.
struct ManagerAndScenarioName {
    template <typename Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        const Manager& m = std::get<0>(info.param);
        return std::string(*m.program ? m.program : "none") + "_" + std::get<1>(info.param)->name;
    }
};

// What a user does to the desktop through the manager, and what the X server answers, beyond
// DesktopUser's look.
class DesktopHand {
public:
    explicit DesktopHand(DesktopUser& user) : user_(user), d_(user.display()), root_(DefaultRootWindow(d_)) {}

    // A shown window whose title starts so (0: none); the title may say more (a file name).
    Window FindShownStarting(const std::string& start) { return FindBelow(root_, start); }

    // A point on the title bar of a window's frame, above the window itself (false: no frame, or
    // a frame without room above the window).
    bool TitleBarPoint(Window w, int& x, int& y) {
        const Window frame = user_.RootLevel(w);
        int fx = 0, fy = 0, wx = 0, wy = 0;
        if (frame == w || !user_.Origin(frame, fx, fy) || !user_.Origin(w, wx, wy) || wy - fy < 6) return false;
        XWindowAttributes at{};
        if (!XGetWindowAttributes(d_, w, &at)) return false;
        x = wx + std::min(at.width / 2, 160);
        y = fy + (wy - fy) / 2;
        return true;
    }
    // A real press and release of a button at a point of the screen through XTEST, as a mouse
    // makes them (buttons 4 and 5 turn the wheel). False: no XTEST library.
    bool Press(int x, int y, unsigned button = 1) {
        const FakeInput* fake = Xtest();
        if (!fake) return false;
        fake->motion(d_, -1, x, y, 0);
        fake->button(d_, button, True, 0);
        fake->button(d_, button, False, 0);
        XSync(d_, False);
        return true;
    }
    // The left button pressed (true) or let go at a point of the screen through XTEST, the pointer
    // moved there first: the two ends of a drag. False: no XTEST library.
    bool Button(int x, int y, bool down) {
        const FakeInput* fake = Xtest();
        if (!fake) return false;
        fake->motion(d_, -1, x, y, 0);
        fake->button(d_, 1, down ? True : False, 0);
        XSync(d_, False);
        return true;
    }
    // Whether no client holds the pointer (a move loop, or a manager moving a window): a grab of
    // the test's own succeeds, and is let go at once.
    bool PointerFree() {
        const int got = XGrabPointer(d_, root_, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        if (got == GrabSuccess) XUngrabPointer(d_, CurrentTime);
        XSync(d_, False);
        return got == GrabSuccess;
    }
    // A pager's raise (xdotool windowraise): the window itself asked to the top; a manager that
    // framed it gets the request.
    void PagerRaise(Window w) {
        XRaiseWindow(d_, w);
        XSync(d_, False);
    }
    // The window menu's "always on top" (wmctrl -b add,above), as EWMH asks it of the manager.
    void AlwaysOnTop(Window w, bool on) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = user_.AtomOf("_NET_WM_STATE");
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = on ? 1 : 0;
        ev.xclient.data.l[1] = static_cast<long>(user_.AtomOf("_NET_WM_STATE_ABOVE"));
        ev.xclient.data.l[3] = 2;
        XSendEvent(d_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        XSync(d_, False);
    }
    // A window moved as a user drags it: through its manager, its own place (not the frame's).
    void Move(Window w, int x, int y) {
        XMoveWindow(d_, w, x, y);
        XSync(d_, False);
    }
    // Which of the windows lies on top at a point of the screen, as the X server has it: the
    // root's child there, and inside it the deepest child that holds one of them (0: none).
    Window OnTopAt(int x, int y, const std::vector<Window>& candidates) {
        Window w = root_;
        for (int depth = 0; depth < 16; ++depth) {
            int cx = 0, cy = 0;
            Window child = 0;
            if (!XTranslateCoordinates(d_, root_, w, x, y, &cx, &cy, &child) || child == 0) break;
            w = child;
            if (std::find(candidates.begin(), candidates.end(), w) != candidates.end()) return w;
        }
        return 0;
    }

private:
    // XTEST's fake pointer, looked up once (null: no XTEST library).
    struct FakeInput {
        int (*motion)(Display*, int, int, int, unsigned long);
        int (*button)(Display*, unsigned, Bool, unsigned long);
    };
    static const FakeInput* Xtest() {
        static const std::optional<FakeInput> fake = []() -> std::optional<FakeInput> {
            void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
            if (!xtst) return std::nullopt;
            FakeInput f{reinterpret_cast<decltype(FakeInput::motion)>(dlsym(xtst, "XTestFakeMotionEvent")),
                        reinterpret_cast<decltype(FakeInput::button)>(dlsym(xtst, "XTestFakeButtonEvent"))};
            if (!f.motion || !f.button) return std::nullopt;
            return f;
        }();
        return fake ? &*fake : nullptr;
    }
    Window FindBelow(Window w, const std::string& start) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d_, w, &root, &parent, &children, &count)) return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            if (user_.Title(children[i]).rfind(start, 0) == 0 && user_.Viewable(children[i])) found = children[i];
            else found = FindBelow(children[i], start);
        }
        if (children) XFree(children);
        return found;
    }

    DesktopUser& user_;
    Display* d_;
    Window root_;
};

// Counts, on a connection of its own, what the X server tells of the desktop: restackings of the
// root's children (the manager's frames, the windows without one) and of the manager's stacking
// list, and focus changes (FocusIn on any window, as the server's focus moves).
class DesktopWatch {
public:
    explicit DesktopWatch(const std::string& display) {
        d_ = XOpenDisplay(display.c_str());
        if (!d_) return;
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        root_ = DefaultRootWindow(d_);
        stacking_ = XInternAtom(d_, "_NET_CLIENT_LIST_STACKING", False);
        active_ = XInternAtom(d_, "_NET_ACTIVE_WINDOW", False);
        XSelectInput(d_, root_, SubstructureNotifyMask | PropertyChangeMask | FocusChangeMask);
        XSync(d_, False);
    }
    ~DesktopWatch() {
        if (d_) XCloseDisplay(d_);
    }
    DesktopWatch(const DesktopWatch&) = delete;
    DesktopWatch& operator=(const DesktopWatch&) = delete;

    struct Counts {
        int restacks = 0;     // a root child restacked, or the manager's stacking list changed
        int focusChanges = 0; // the server's focus moved (FocusIn on the root's tree, or the manager's active window)
    };
    // What happened during the next `seconds` (events only: no sampling).
    Counts During(double seconds) {
        Counts counts;
        if (!d_) return counts;
        XSync(d_, False);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            while (XPending(d_) > 0) Count(counts);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd fd{ConnectionNumber(d_), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left.count()));
        }
        return counts;
    }
    // The focus coming to this window is counted too.
    void WatchFocusOf(Window w) {
        if (!d_) return;
        XSelectInput(d_, w, FocusChangeMask);
        XSync(d_, False);
    }
    // Forgets what came so far.
    void Drain() {
        Counts ignored;
        if (!d_) return;
        XSync(d_, False);
        while (XPending(d_) > 0) Count(ignored);
    }

private:
    void Count(Counts& counts) {
        XEvent ev;
        XNextEvent(d_, &ev);
        if (ev.type == ConfigureNotify && ev.xconfigure.event == root_) {
            // A move alone leaves the sibling below the same.
            auto [above, fresh] = above_.try_emplace(ev.xconfigure.window, ev.xconfigure.above);
            if (!fresh && above->second != ev.xconfigure.above) ++counts.restacks;
            above->second = ev.xconfigure.above;
        }
        if (ev.type == PropertyNotify && ev.xproperty.atom == stacking_) ++counts.restacks;
        if (ev.type == PropertyNotify && ev.xproperty.atom == active_) ++counts.focusChanges;
        if (ev.type == FocusIn && ev.xfocus.mode == NotifyNormal && ev.xfocus.window != root_) ++counts.focusChanges;
    }
    std::map<Window, Window> above_;

    Display* d_ = nullptr;
    Window root_ = 0;
    Atom stacking_ = 0;
    Atom active_ = 0;
};

} // namespace lxq::desktoptest
