#pragma once
// Which back end shows the windows, chosen once when the program starts. Tests never choose: the
// headless back end is the default.

#include <functional>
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
// Whether LXQ_WIN_BACKEND names a back end: a program asked to run without a window says nothing
// about it.
bool BackendAsked();
// Called once, on whichever thread found it, when the connection to the X display is lost: the
// back end shows nothing from then on and the program is to close in order. It should only post
// a message. Null: nobody is told.
void OnDisplayLost(std::function<void()> handler);

} // namespace plat::win
