#pragma once
// A window manager of the test's own that shows a minimise and a restore as some desktops do: the
// frame shrinks towards a spot at the bottom of the screen and grows back from there. While the
// frame is on its way the manager tells the window where it keeps it (ICCCM's synthetic
// ConfigureNotify, as a manager answers a request meanwhile), so the window's place on the server
// and the place it is told differ. An iconic window's frame stays at the spot, unmapped, until the
// window comes back. Otherwise a plain reparenting manager: frames what asks to be mapped, moves a
// frame where its window asks to be, lets a withdrawn window go.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace lxq::desktoptest {

class AnimatingManager {
public:
    static constexpr int kTitle = 20;
    static constexpr int kSteps = 12;
    static constexpr std::chrono::milliseconds kStep{15}; // a step of the animation, as a desktop's timer

    explicit AnimatingManager(const std::string& display) {
        d_ = XOpenDisplay(display.c_str());
        if (!d_) return;
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); // windows vanish under a manager
        root_ = DefaultRootWindow(d_);
        const char* names[] = {"_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW",
                               "_NET_CLOSE_WINDOW", "WM_STATE", "WM_CHANGE_STATE", "WM_PROTOCOLS", "WM_DELETE_WINDOW"};
        for (const char* name : names) atoms_[name] = XInternAtom(d_, name, False);
        XSelectInput(d_, root_, SubstructureRedirectMask | SubstructureNotifyMask);
        const Window check = XCreateSimpleWindow(d_, root_, -10, -10, 1, 1, 0, 0, 0);
        XChangeProperty(d_, check, atoms_["_NET_SUPPORTING_WM_CHECK"], XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
        const Atom supported[] = {atoms_["_NET_SUPPORTING_WM_CHECK"], atoms_["_NET_ACTIVE_WINDOW"],
                                  atoms_["_NET_CLOSE_WINDOW"]};
        XChangeProperty(d_, root_, atoms_["_NET_SUPPORTED"], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(supported), 3);
        XChangeProperty(d_, root_, atoms_["_NET_SUPPORTING_WM_CHECK"], XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
        XSync(d_, False);
        thread_ = std::thread([this] { Run(); });
    }
    ~AnimatingManager() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (d_) XCloseDisplay(d_);
    }
    AnimatingManager(const AnimatingManager&) = delete;
    AnimatingManager& operator=(const AnimatingManager&) = delete;

    // Minimise and restore animations shown, in all.
    int Animations() {
        std::lock_guard lock(mutex_);
        return animations_;
    }

private:
    struct Managed {
        Window frame = 0;
        XRectangle home{};   // the frame's settled place
        bool iconic = false;
        int ownUnmaps = 0;   // unmaps of the window the manager made itself (a minimise)
    };

    void Run() {
        while (!stop_) {
            pollfd fd{ConnectionNumber(d_), POLLIN, 0};
            poll(&fd, 1, 20);
            while (XPending(d_) > 0) {
                XEvent ev;
                XNextEvent(d_, &ev);
                Handle(ev);
            }
            XFlush(d_);
        }
    }

    void Handle(const XEvent& ev) {
        switch (ev.type) {
        case MapRequest: {
            const Window w = ev.xmaprequest.window;
            if (auto it = windows_.find(w); it == windows_.end()) Frame(w);
            else if (it->second.iconic) Restore(w);
            break;
        }
        case ConfigureRequest: Configure(ev.xconfigurerequest); break;
        case ClientMessage: {
            const Window w = ev.xclient.window;
            const Atom type = ev.xclient.message_type;
            auto it = windows_.find(w);
            if (type == atoms_["WM_CHANGE_STATE"] && ev.xclient.data.l[0] == IconicState && it != windows_.end() &&
                !it->second.iconic)
                Iconify(w);
            else if (type == atoms_["_NET_ACTIVE_WINDOW"] && it != windows_.end()) {
                if (it->second.iconic) Restore(w);
                XRaiseWindow(d_, it->second.frame);
                XSetInputFocus(d_, w, RevertToPointerRoot, CurrentTime);
            } else if (type == atoms_["_NET_CLOSE_WINDOW"]) {
                XEvent close{};
                close.xclient.type = ClientMessage;
                close.xclient.window = w;
                close.xclient.message_type = atoms_["WM_PROTOCOLS"];
                close.xclient.format = 32;
                close.xclient.data.l[0] = static_cast<long>(atoms_["WM_DELETE_WINDOW"]);
                XSendEvent(d_, w, False, NoEventMask, &close);
            }
            break;
        }
        case UnmapNotify: {
            // The window unmapped itself (or was withdrawn, told to the root): let go.
            auto it = windows_.find(ev.xunmap.window);
            if (it == windows_.end()) break;
            if (ev.xunmap.event != root_ && it->second.ownUnmaps > 0) {
                --it->second.ownUnmaps;
                break;
            }
            if (ev.xunmap.event != ev.xunmap.window) Unmanage(ev.xunmap.window);
            break;
        }
        case DestroyNotify:
            if (windows_.count(ev.xdestroywindow.window)) Unmanage(ev.xdestroywindow.window);
            break;
        default: break;
        }
    }

    void SetState(Window w, long state) {
        const long value[2] = {state, 0};
        XChangeProperty(d_, w, atoms_["WM_STATE"], atoms_["WM_STATE"], 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value), 2);
    }

    void Frame(Window w) {
        XWindowAttributes at{};
        if (!XGetWindowAttributes(d_, w, &at)) return;
        Managed m;
        m.home = XRectangle{static_cast<short>(at.x), static_cast<short>(at.y - kTitle),
                            static_cast<unsigned short>(at.width), static_cast<unsigned short>(at.height + kTitle)};
        m.frame = XCreateSimpleWindow(d_, root_, m.home.x, m.home.y, m.home.width, m.home.height, 0, 0, 0x404040);
        XSelectInput(d_, m.frame, SubstructureRedirectMask | SubstructureNotifyMask);
        XAddToSaveSet(d_, w);
        XReparentWindow(d_, w, m.frame, 0, kTitle);
        XMapWindow(d_, w);
        XMapRaised(d_, m.frame);
        SetState(w, NormalState);
        windows_[w] = m;
        TellPlace(w);
    }

    void Configure(const XConfigureRequestEvent& r) {
        auto it = windows_.find(r.window);
        if (it == windows_.end()) {
            XWindowChanges changes{};
            changes.x = r.x;
            changes.y = r.y;
            changes.width = r.width;
            changes.height = r.height;
            XConfigureWindow(d_, r.window, r.value_mask & (CWX | CWY | CWWidth | CWHeight), &changes);
            return;
        }
        Managed& m = it->second;
        // The frame goes where the window asks to be; an iconic window's frame there once it is back.
        if (r.value_mask & CWX) m.home.x = static_cast<short>(r.x);
        if (r.value_mask & CWY) m.home.y = static_cast<short>(r.y - kTitle);
        if (r.value_mask & CWWidth) m.home.width = static_cast<unsigned short>(r.width);
        if (r.value_mask & CWHeight) m.home.height = static_cast<unsigned short>(r.height + kTitle);
        XResizeWindow(d_, r.window, m.home.width, static_cast<unsigned>(m.home.height - kTitle));
        if (!m.iconic) {
            XMoveResizeWindow(d_, m.frame, m.home.x, m.home.y, m.home.width, m.home.height);
            if (r.value_mask & CWStackMode) XRaiseWindow(d_, m.frame);
        }
        TellPlace(r.window);
    }

    // Where the frame shrinks to: a task bar's button at the bottom of the screen.
    XRectangle Spot() const {
        const int width = DisplayWidth(d_, DefaultScreen(d_));
        const int height = DisplayHeight(d_, DefaultScreen(d_));
        return XRectangle{static_cast<short>(width / 2 - 32), static_cast<short>(height - 20), 64, 20};
    }

    // The frame on its way between its settled place and the spot: at step `k` of kSteps from `from`.
    void Step(Window frame, const XRectangle& from, const XRectangle& to, int k) {
        const auto between = [&](int a, int b) { return a + (b - a) * k / kSteps; };
        XMoveResizeWindow(d_, frame, between(from.x, to.x), between(from.y, to.y),
                          static_cast<unsigned>(between(from.width, to.width)),
                          static_cast<unsigned>(between(from.height, to.height)));
        XSync(d_, False);
        std::this_thread::sleep_for(kStep);
    }

    void Iconify(Window w) {
        Managed& m = windows_[w];
        m.iconic = true;
        ++m.ownUnmaps;
        XUnmapWindow(d_, w);
        SetState(w, IconicState);
        const XRectangle spot = Spot();
        for (int k = 1; k <= kSteps; ++k) {
            Step(m.frame, m.home, spot, k);
            if (k == kSteps / 2) TellPlace(w);
        }
        XUnmapWindow(d_, m.frame);
        std::lock_guard lock(mutex_);
        ++animations_;
    }

    void Restore(Window w) {
        Managed& m = windows_[w];
        m.iconic = false;
        XMapWindow(d_, m.frame);
        XMapWindow(d_, w);
        SetState(w, NormalState);
        TellPlace(w);
        const XRectangle spot = Spot();
        for (int k = 1; k <= kSteps; ++k) {
            Step(m.frame, spot, m.home, k);
            if (k == kSteps / 2) TellPlace(w);
        }
        std::lock_guard lock(mutex_);
        ++animations_;
    }

    void Unmanage(Window w) {
        const Managed m = windows_[w];
        windows_.erase(w);
        XReparentWindow(d_, w, root_, m.home.x, m.home.y + kTitle);
        XRemoveFromSaveSet(d_, w);
        XDeleteProperty(d_, w, atoms_["WM_STATE"]);
        XDestroyWindow(d_, m.frame);
    }

    // ICCCM's notice of the window's place on the root: where the manager keeps it.
    void TellPlace(Window w) {
        const Managed& m = windows_[w];
        XEvent ev{};
        ev.xconfigure.type = ConfigureNotify;
        ev.xconfigure.event = w;
        ev.xconfigure.window = w;
        ev.xconfigure.x = m.home.x;
        ev.xconfigure.y = m.home.y + kTitle;
        ev.xconfigure.width = m.home.width;
        ev.xconfigure.height = m.home.height - kTitle;
        XSendEvent(d_, w, False, StructureNotifyMask, &ev);
        XFlush(d_);
    }

    Display* d_ = nullptr;
    Window root_ = 0;
    std::map<std::string, Atom> atoms_;
    std::map<Window, Managed> windows_; // managed window -> its frame and state (the manager's thread)
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    int animations_ = 0;
};

} // namespace lxq::desktoptest
