#pragma once
// A window manager of the test's own, slow to frame and to restore: it redirects the root's children
// as any manager does, frames a window only a while after the window asked to be mapped, minimises
// one as its button asks (WM_CHANGE_STATE), and gives a minimised one back when asked to map it:
// the state first, the window itself a while after the program answered with another window of
// its group (or later), as a manager that plays an animation first. Asked to, it takes the windows
// a window owns (transient for it) along, as most managers do. It records each request a
// program sends it. What a real manager does with a restack or an activation about a window it
// does not manage (yet, or any more) differs from one to another; this one counts them, and the
// requests for what the manager did or does already: restacks to where the window lies, map
// requests of a window it gives back. Each reaches a real manager after whatever the user did
// meanwhile, and may undo it (a map request heard after the user minimised the window again
// restores it).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace lxq::desktoptest {

class RecordingManager {
public:
    // How long a window waits for its frame after it asked to be mapped.
    static constexpr std::chrono::milliseconds kFrameDelay{400};
    // How long a restored window waits to be mapped when its program answers nothing.
    static constexpr std::chrono::seconds kRestoreDelay{2};

    explicit RecordingManager(const std::string& display, bool takesOwnedWindowsAlong = false)
        : takesOwnedWindowsAlong_(takesOwnedWindowsAlong) {
        d_ = XOpenDisplay(display.c_str());
        if (!d_) return;
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); // windows vanish under a manager
        root_ = DefaultRootWindow(d_);
        const char* names[] = {"_NET_SUPPORTED",      "_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW",
                               "_NET_RESTACK_WINDOW", "_NET_WM_STATE",            "_NET_CLOSE_WINDOW",
                               "WM_STATE",            "WM_PROTOCOLS",             "WM_DELETE_WINDOW",
                               "WM_CHANGE_STATE"};
        for (const char* name : names) atoms_[name] = XInternAtom(d_, name, False);
        XSelectInput(d_, root_, SubstructureRedirectMask | SubstructureNotifyMask);
        const Window check = XCreateSimpleWindow(d_, root_, -10, -10, 1, 1, 0, 0, 0);
        XChangeProperty(d_, check, atoms_["_NET_SUPPORTING_WM_CHECK"], XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
        const Atom supported[] = {atoms_["_NET_SUPPORTING_WM_CHECK"], atoms_["_NET_ACTIVE_WINDOW"],
                                  atoms_["_NET_RESTACK_WINDOW"], atoms_["_NET_WM_STATE"], atoms_["_NET_CLOSE_WINDOW"]};
        XChangeProperty(d_, root_, atoms_["_NET_SUPPORTED"], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(supported), 5);
        XChangeProperty(d_, root_, atoms_["_NET_SUPPORTING_WM_CHECK"], XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
        XSync(d_, False);
        thread_ = std::thread([this] { Run(); });
    }
    ~RecordingManager() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (d_) XCloseDisplay(d_);
    }
    RecordingManager(const RecordingManager&) = delete;
    RecordingManager& operator=(const RecordingManager&) = delete;

    // Requests about a window this manager did not manage when they came: what, and about which.
    std::vector<std::string> AboutUnmanaged() {
        std::lock_guard lock(mutex_);
        return aboutUnmanaged_;
    }
    // Restacks of a managed window to where its frame lay already, and map requests of one the
    // manager gives back: what, and about which.
    std::vector<std::string> AskingForNothing() {
        std::lock_guard lock(mutex_);
        return askingForNothing_;
    }
    int AboutManaged() {
        std::lock_guard lock(mutex_);
        return aboutManaged_;
    }
    int Framed() {
        std::lock_guard lock(mutex_);
        return framed_;
    }

private:
    void Run() {
        while (!stop_) {
            pollfd fd{ConnectionNumber(d_), POLLIN, 0};
            poll(&fd, 1, 20);
            while (XPending(d_) > 0) {
                XEvent ev;
                XNextEvent(d_, &ev);
                Handle(ev);
            }
            FrameWhatWaited();
            FinishRestores();
            XFlush(d_);
        }
    }
    void Note(const char* what, Window w) {
        std::lock_guard lock(mutex_);
        if (managed_.count(w)) {
            ++aboutManaged_;
            return;
        }
        char line[96];
        std::snprintf(line, sizeof line, "%s about 0x%lx", what, w);
        aboutUnmanaged_.push_back(line);
    }
    // A managed window asked on top (no sibling) or just below or above a sibling where its frame
    // lies already among what shows and the manager stacks (not the windows that bypass it).
    void NoteIfThere(const char* what, Window w, Window sibling, int detail) {
        const auto frame = frames_.find(w);
        const auto siblingFrame = frames_.find(sibling);
        if (frame == frames_.end() || (sibling && siblingFrame == frames_.end())) return;
        std::vector<Window> stacked; // bottom first
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d_, root_, &root, &parent, &children, &count)) return;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes at{};
            if (XGetWindowAttributes(d_, children[i], &at) && at.map_state == IsViewable && !at.override_redirect)
                stacked.push_back(children[i]);
        }
        if (children) XFree(children);
        const auto at = std::find(stacked.begin(), stacked.end(), frame->second);
        if (at == stacked.end()) return;
        bool there = false;
        if (!sibling) {
            there = detail == Above && at + 1 == stacked.end();
        } else if (const auto other = std::find(stacked.begin(), stacked.end(), siblingFrame->second);
                   other != stacked.end()) {
            there = (detail == Below && at + 1 == other) || (detail == Above && other + 1 == at);
        }
        if (there) NoteAskingForNothing(what, w);
    }
    void Handle(const XEvent& ev) {
        switch (ev.type) {
        case MapRequest: {
            const Window w = ev.xmaprequest.window;
            if (restoring_.count(w)) {
                NoteAskingForNothing("a map request (MapRequest) as the manager restores it", w);
                break;
            }
            // The program answered a restore with another window: the window restored is
            // shown along with that one's frame (its own request, if any, came by then).
            for (auto& [restored, when] : restoring_) when = std::min(when, std::chrono::steady_clock::now() + kFrameDelay);
            if (!managed_.count(w))
                waiting_[w] = std::chrono::steady_clock::now() + kFrameDelay;
            else if (iconic_.count(w))
                Restore(w);
            else
                XMapWindow(d_, w);
            break;
        }
        case ConfigureRequest: {
            const XConfigureRequestEvent& r = ev.xconfigurerequest;
            if (r.value_mask & CWStackMode) {
                Note("a restack (ConfigureRequest)", r.window);
                NoteIfThere("a restack (ConfigureRequest)", r.window, (r.value_mask & CWSibling) ? r.above : 0, r.detail);
            }
            XWindowChanges changes{};
            changes.x = r.x;
            changes.y = r.y;
            changes.width = r.width;
            changes.height = r.height;
            if (auto frame = frames_.find(r.window); frame != frames_.end()) {
                // A managed window: its frame goes where the window is asked to be (unasked values
                // are the window's own within the frame).
                int x = 0, y = 0;
                Window child = 0;
                XTranslateCoordinates(d_, r.window, root_, 0, 0, &x, &y, &child);
                if (r.value_mask & CWX) x = r.x;
                if (r.value_mask & CWY) y = r.y;
                XMoveResizeWindow(d_, frame->second, x, y - kTitle, static_cast<unsigned>(r.width),
                                  static_cast<unsigned>(r.height + kTitle));
                XResizeWindow(d_, r.window, static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
                if (r.value_mask & CWStackMode) XRaiseWindow(d_, frame->second);
                SendPlace(r.window, x, y, r.width, r.height);
            } else {
                XConfigureWindow(d_, r.window, r.value_mask & (CWX | CWY | CWWidth | CWHeight), &changes);
            }
            break;
        }
        case ClientMessage: {
            const Atom type = ev.xclient.message_type;
            if (type == atoms_["_NET_RESTACK_WINDOW"]) {
                Note("_NET_RESTACK_WINDOW", ev.xclient.window);
                NoteIfThere("_NET_RESTACK_WINDOW", ev.xclient.window, static_cast<Window>(ev.xclient.data.l[1]),
                            static_cast<int>(ev.xclient.data.l[2]));
            }
            if (type == atoms_["WM_CHANGE_STATE"] && ev.xclient.data.l[0] == IconicState) Minimise(ev.xclient.window);
            if (type == atoms_["_NET_ACTIVE_WINDOW"]) Note("_NET_ACTIVE_WINDOW", ev.xclient.window);
            if (type == atoms_["_NET_WM_STATE"]) Note("_NET_WM_STATE", ev.xclient.window);
            if (type == atoms_["_NET_CLOSE_WINDOW"]) {
                XEvent close{};
                close.xclient.type = ClientMessage;
                close.xclient.window = ev.xclient.window;
                close.xclient.message_type = atoms_["WM_PROTOCOLS"];
                close.xclient.format = 32;
                close.xclient.data.l[0] = static_cast<long>(atoms_["WM_DELETE_WINDOW"]);
                XSendEvent(d_, ev.xclient.window, False, NoEventMask, &close);
            }
            break;
        }
        case UnmapNotify: {
            // The window itself unmapped (or withdrawn, told to the root): let go. A minimise's
            // own unmap, heard through the frame, is not the window's.
            const Window w = ev.xunmap.window;
            if (auto mine = unmappedByMe_.find(w);
                mine != unmappedByMe_.end() && ev.xunmap.event != w && !ev.xunmap.send_event) {
                if (--mine->second == 0) unmappedByMe_.erase(mine);
                break;
            }
            if (frames_.count(w) && ev.xunmap.event != w) Unmanage(w);
            break;
        }
        case DestroyNotify:
            waiting_.erase(ev.xdestroywindow.window);
            if (frames_.count(ev.xdestroywindow.window)) Unmanage(ev.xdestroywindow.window);
            break;
        default: break;
        }
    }
    // The windows whose time came, taken from the list.
    static std::vector<Window> Due(std::map<Window, std::chrono::steady_clock::time_point>& list) {
        const auto now = std::chrono::steady_clock::now();
        std::vector<Window> due;
        for (auto it = list.begin(); it != list.end();) {
            if (it->second > now) {
                ++it;
                continue;
            }
            due.push_back(it->first);
            it = list.erase(it);
        }
        return due;
    }
    void FrameWhatWaited() {
        for (const Window w : Due(waiting_)) {
            XWindowAttributes at{};
            if (!XGetWindowAttributes(d_, w, &at)) continue;
            const Window frame = XCreateSimpleWindow(d_, root_, at.x, at.y - kTitle, static_cast<unsigned>(at.width),
                                                     static_cast<unsigned>(at.height + kTitle), 0, 0, 0x404040);
            XSelectInput(d_, frame, SubstructureRedirectMask | SubstructureNotifyMask);
            XAddToSaveSet(d_, w);
            XReparentWindow(d_, w, frame, 0, kTitle);
            XMapWindow(d_, w);
            XMapRaised(d_, frame);
            SetState(w, NormalState);
            SendPlace(w, at.x, at.y, at.width, at.height);
            std::lock_guard lock(mutex_);
            frames_[w] = frame;
            managed_.insert(w);
            ++framed_;
        }
    }
    // The window, and the windows it owns when this manager takes them along.
    std::vector<Window> Group(Window w) {
        std::vector<Window> group{w};
        if (!takesOwnedWindowsAlong_) return group;
        for (const auto& [owned, frame] : frames_) {
            Window owner = 0;
            if (owned != w && XGetTransientForHint(d_, owned, &owner) && owner == w) group.push_back(owned);
        }
        return group;
    }
    void Minimise(Window w) {
        if (!frames_.count(w) || iconic_.count(w)) return;
        for (Window member : Group(w)) {
            if (!iconic_.insert(member).second) continue;
            SetState(member, IconicState);
            if (restoring_.erase(member)) continue; // not shown again yet
            ++unmappedByMe_[member];
            XUnmapWindow(d_, member);
            XUnmapWindow(d_, frames_[member]);
        }
    }
    void Restore(Window w) {
        for (Window member : Group(w)) {
            if (!iconic_.erase(member)) continue;
            SetState(member, NormalState);
            restoring_[member] = std::chrono::steady_clock::now() + kRestoreDelay;
        }
    }
    void FinishRestores() {
        for (const Window w : Due(restoring_)) {
            XMapWindow(d_, w);
            XMapRaised(d_, frames_[w]);
        }
    }
    void SetState(Window w, long state) {
        const long value[2] = {state, 0};
        XChangeProperty(d_, w, atoms_["WM_STATE"], atoms_["WM_STATE"], 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value), 2);
    }
    void NoteAskingForNothing(const char* what, Window w) {
        char line[96];
        std::snprintf(line, sizeof line, "%s about 0x%lx", what, w);
        std::lock_guard lock(mutex_);
        askingForNothing_.push_back(line);
    }
    void Unmanage(Window w) {
        const Window frame = frames_[w];
        frames_.erase(w);
        iconic_.erase(w);
        restoring_.erase(w);
        unmappedByMe_.erase(w);
        {
            std::lock_guard lock(mutex_);
            managed_.erase(w);
        }
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(d_, w, root_, 0, 0, &x, &y, &child);
        XReparentWindow(d_, w, root_, x, y);
        XRemoveFromSaveSet(d_, w);
        XDeleteProperty(d_, w, atoms_["WM_STATE"]);
        XDestroyWindow(d_, frame);
    }
    // ICCCM's notice of the window's place on the root.
    void SendPlace(Window w, int x, int y, int width, int height) {
        XEvent ev{};
        ev.xconfigure.type = ConfigureNotify;
        ev.xconfigure.event = w;
        ev.xconfigure.window = w;
        ev.xconfigure.x = x;
        ev.xconfigure.y = y;
        ev.xconfigure.width = width;
        ev.xconfigure.height = height;
        XSendEvent(d_, w, False, StructureNotifyMask, &ev);
    }

    static constexpr int kTitle = 20;
    const bool takesOwnedWindowsAlong_;
    Display* d_ = nullptr;
    Window root_ = 0;
    std::map<std::string, Atom> atoms_;
    std::map<Window, std::chrono::steady_clock::time_point> waiting_; // asked to be mapped, frame to come
    std::map<Window, Window> frames_;                                   // managed window -> its frame
    std::set<Window> iconic_;                                           // managed, minimised
    std::map<Window, std::chrono::steady_clock::time_point> restoring_; // state normal, mapped by then
    std::map<Window, int> unmappedByMe_;                                // minimised: its unmaps to come
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::set<Window> managed_;
    std::vector<std::string> aboutUnmanaged_;
    std::vector<std::string> askingForNothing_;
    int aboutManaged_ = 0;
    int framed_ = 0;
};

} // namespace lxq::desktoptest
