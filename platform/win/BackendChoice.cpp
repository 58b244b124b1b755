/*
 * Chooses the window back end from LXQ_WIN_BACKEND and DISPLAY and installs it in the window
 * system singleton. The current kind is read back by comparing the installed back end's name with
 * "x11". Top-level windows that already exist when X11 is installed are announced to it
 * afterwards.
 */
#include "platform/win/BackendChoice.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win/HeadlessBackend.h"
#include "platform/win/WindowSystem.h"
#include "platform/win/X11Backend.h"

namespace plat::win {

std::optional<BackendKind> StartBackend(bool preferDisplay, std::string* error) {
    auto& ws = WindowSystem::Instance();
    const char* asked = std::getenv("LXQ_WIN_BACKEND");
    const char* display = std::getenv("DISPLAY");
    // With preferDisplay true and DISPLAY=":0" this picks X11; an empty or unset DISPLAY picks
    // headless, unless LXQ_WIN_BACKEND overrides it.
    bool wantX11 = preferDisplay && display && *display;
    if (asked && *asked) {
        if (std::strcmp(asked, "x11") == 0) {
            wantX11 = true;
        } else if (std::strcmp(asked, "headless") == 0) {
            wantX11 = false;
        } else {
            if (error) *error = "no window back end is called \"" + std::string(asked) + "\" (x11 or headless)";
            return std::nullopt;
        }
    }
    if (!wantX11) {
        // A headless back end already in place is kept, not replaced.
        if (CurrentBackendKind() != BackendKind::Headless) ws.SetBackend(std::make_unique<HeadlessBackend>());
        return BackendKind::Headless;
    }
    auto x11 = X11Backend::Open(display ? display : "", error);
    if (!x11) return std::nullopt;
    X11Backend* raw = x11.get();
    ws.SetBackend(std::move(x11));
    // Windows made before the choice appear now.
    std::vector<Hwnd> tops;
    {
        std::lock_guard lock(ws.Mutex());
        tops = ws.TopLevels();
    }
    // The list is copied under the mutex and announced after the lock ends, so the back end is
    // called without the window system's lock held.
    for (Hwnd top : tops) raw->TopLevelChanged(top);
    return BackendKind::X11;
}

bool BackendAsked() {
    const char* asked = std::getenv("LXQ_WIN_BACKEND");
    return asked && *asked;
}

BackendKind CurrentBackendKind() {
    // Any back end not named "x11" counts as headless.
    return std::strcmp(WindowSystem::Instance().GetBackend().Name(), "x11") == 0 ? BackendKind::X11
                                                                                : BackendKind::Headless;
}

} // namespace plat::win
