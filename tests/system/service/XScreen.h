#pragma once
// A real X server with no window manager for the panel's windows (Xvfb on a display of its own),
// and what a user sees and does on it: the stacking order of the mapped top-level windows (the X
// server's own, XQueryTree bottom first), the window at a point, and a pointer and keyboard
// driven through the XTEST extension.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace lxq::systemtest {

// Xvfb on the first free display number (it says which), until the object goes.
class VirtualScreen {
public:
    VirtualScreen() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1400x1000x24", "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && poll(&p, 1, 30'000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualScreen() { Kill(SIGTERM); }
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;
    // Empty when no X server could be started.
    const std::string& Name() const { return name_; }
    // Ends the server as a crash or a lost connection would end it for its clients.
    void Kill(int signal = SIGKILL) {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// A connection of the test's own to the X server: it looks and it clicks.
class XUser {
public:
    // False, with the connection closed, when the server or the XTEST library is missing.
    bool Open(const std::string& displayName) {
        xtst_ = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!xtst_) return false;
        fakeMotion_ = reinterpret_cast<FakeMotion>(dlsym(xtst_, "XTestFakeMotionEvent"));
        fakeButton_ = reinterpret_cast<FakeButton>(dlsym(xtst_, "XTestFakeButtonEvent"));
        fakeKey_ = reinterpret_cast<FakeKey>(dlsym(xtst_, "XTestFakeKeyEvent"));
        display_ = XOpenDisplay(displayName.c_str());
        return fakeMotion_ && fakeButton_ && fakeKey_ && display_;
    }
    ~XUser() {
        if (display_) XCloseDisplay(display_);
        if (xtst_) dlclose(xtst_);
    }

    // For what the test asks of the X server itself.
    Display* display() const { return display_; }

    struct Shown {
        Window window;
        std::string title;
        XWindowAttributes at;
    };
    // The mapped top-level windows, bottom first.
    std::vector<Shown> Stack() {
        XSync(display_, False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        std::vector<Shown> shown;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return shown;
        for (unsigned i = 0; i < count; ++i) {
            Shown s{children[i], {}, {}};
            if (!XGetWindowAttributes(display_, s.window, &s.at) || s.at.map_state != IsViewable) continue;
            char* name = nullptr;
            if (XFetchName(display_, s.window, &name) && name) {
                s.title = name;
                XFree(name);
            }
            shown.push_back(s);
        }
        if (children) XFree(children);
        return shown;
    }
    // Where in the stack the window of this title is (-1: not shown).
    int Level(const std::string& title) {
        const std::vector<Shown> stack = Stack();
        for (std::size_t i = 0; i < stack.size(); ++i)
            if (stack[i].title == title) return static_cast<int>(i);
        return -1;
    }
    std::string TopTitle() {
        const std::vector<Shown> stack = Stack();
        return stack.empty() ? std::string() : stack.back().title;
    }
    // The title of the window a user sees at a point of the screen.
    std::string TitleAt(int x, int y) {
        const std::vector<Shown> stack = Stack();
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            if (x >= it->at.x && x < it->at.x + it->at.width && y >= it->at.y && y < it->at.y + it->at.height)
                return it->title;
        return {};
    }
    // A point of the window's title bar that shows (false: none does).
    bool TitlePoint(const std::string& title, int& x, int& y) {
        for (const Shown& s : Stack()) {
            if (s.title != title) continue;
            for (int px = s.at.x + 8; px < s.at.x + s.at.width - 40; px += 10) {
                if (TitleAt(px, s.at.y + 8) != title) continue;
                x = px;
                y = s.at.y + 8;
                return true;
            }
        }
        return false;
    }

    // The pointer and keyboard; the program sees them once its message loop runs.
    void MoveTo(int x, int y) {
        fakeMotion_(display_, -1, x, y, 0);
        XSync(display_, False);
    }
    void Click(int x, int y) {
        MoveTo(x, y);
        fakeButton_(display_, 1, True, 0);
        fakeButton_(display_, 1, False, 0);
        XSync(display_, False);
    }
    void Key(KeySym key) {
        fakeKey_(display_, XKeysymToKeycode(display_, key), True, 0);
        fakeKey_(display_, XKeysymToKeycode(display_, key), False, 0);
        XSync(display_, False);
    }

private:
    using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
    using FakeButton = int (*)(Display*, unsigned, Bool, unsigned long);
    using FakeKey = int (*)(Display*, unsigned, Bool, unsigned long);
    Display* display_ = nullptr;
    void* xtst_ = nullptr;
    FakeMotion fakeMotion_ = nullptr;
    FakeButton fakeButton_ = nullptr;
    FakeKey fakeKey_ = nullptr;
};

} // namespace lxq::systemtest
