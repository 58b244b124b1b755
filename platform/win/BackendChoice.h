#pragma once
// Which back end shows the windows, chosen once when the program starts. Tests never choose: the
// headless back end is the default.

#include <optional>
#include <string>

namespace plat::win {

enum class BackendKind { Headless, X11 };

// The environment variable LXQ_WIN_BACKEND ("x11" or "headless") decides when set; otherwise a
// program that prefers a display gets X11 when DISPLAY is set. Answers the back end in use, or
// nothing, with `error` (when given) saying why, when the X display wanted cannot be opened or
// LXQ_WIN_BACKEND names no back end: a program told where to show itself never runs on unseen.
std::optional<BackendKind> StartBackend(bool preferDisplay, std::string* error = nullptr);
BackendKind CurrentBackendKind();

} // namespace plat::win
