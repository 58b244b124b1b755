#pragma once
// A desktop of the test's own: an X server (Xvfb on a display of its own) that the test may kill,
// a window manager from the machine (openbox, icewm, twm) started and stopped on it, and a user's
// look at it through Xlib: which windows are managed, how the manager stacks them
// (_NET_CLIENT_LIST_STACKING, or the root's children for a manager without EWMH), their
// _NET_WM_STATE, and what a user's clicks and a pager would ask of the manager.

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
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProgram.h"
#include "tests/system/service/XScreen.h"

extern char** environ;

namespace lxq::desktoptest {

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

// A window manager of the machine running on the display, until Stop() or the object goes.
class WindowManager {
public:
    WindowManager(const std::string& program, const std::string& display, const std::string& home) {
        lxq_test::ChildSetup setup;
        setup.args = {"PATH:" + program};
        setup.output = false;
        setup.environment = {"DISPLAY=" + display, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config"};
        process_.emplace(std::move(setup));
    }
    ~WindowManager() { Stop(); }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    void Stop() {
        if (!process_) return;
        process_->Signal(SIGTERM);
        process_->WaitStatus();
        process_.reset();
    }
    bool Running() { return process_ && !process_->Ended(); }

private:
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
    // Whether `upper` lies above `lower` in the manager's stacking (both there); a window no
    // manager handles (one without a frame) is in no manager's list: then on the screen itself.
    bool StackedAbove(Window upper, Window lower) {
        std::vector<Window> order = Stacking();
        if (!EwmhManagerRuns()) {
            upper = RootLevel(upper);
            lower = RootLevel(lower);
        } else if (!Managed(upper) || !Managed(lower)) {
            return OnScreenAbove(upper, lower);
        }
        const auto u = std::find(order.begin(), order.end(), upper);
        const auto l = std::find(order.begin(), order.end(), lower);
        return u != order.end() && l != order.end() && u > l;
    }
    bool HasState(Window w, const char* state) {
        const auto states = Property(w, "_NET_WM_STATE", XA_ATOM);
        return std::find(states.begin(), states.end(), AtomOf(state)) != states.end();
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
