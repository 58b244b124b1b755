#pragma once
// A window dragged by a caption it draws itself (SC_MOVE), by a loop of the window system's own:
// such a window is none of the desktop manager's (override-redirect), so nobody else moves it.

#include "platform/win/Types.h"

namespace plat::win {

// The user pressed the left button on the caption of the top-level window `hwnd` at a point of
// the screen and drags.
// Returns once the move is over (the button released, Escape, the capture lost, a quit request).
void MoveWindowByUser(Hwnd hwnd, Point from);

} // namespace plat::win
