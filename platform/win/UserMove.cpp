#include "platform/win/UserMove.h"

#include "platform/win/InputApi.h"
#include "platform/win/MessageApi.h"
#include "platform/win/Messages.h"
#include "platform/win/Styles.h"
#include "platform/win/WindowApi.h"
#include "platform/win/WindowSystem.h"

namespace plat::win {
namespace {

bool IsMouseInput(std::uint32_t msg) {
    return (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) || msg == WM_MOUSEWHEEL ||
           (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMOUSEMOVE + (WM_MBUTTONDBLCLK - WM_MOUSEMOVE));
}

bool IsKeyInput(std::uint32_t msg) {
    return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP || msg == WM_CHAR;
}

// The window follows the pointer from where the press was; the pointer's latest place counts,
// not the one a message waiting in the queue was made at.
void FollowPointer(Hwnd top, const Rect& start, Point from) {
    Point now;
    if (!GetCursorPos(&now)) return;
    SetWindowPos(top, 0, start.left + now.x - from.x, start.top + now.y - from.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

void MoveWindowByUser(Hwnd hwnd, Point from) {
    // A top-level window moves on the desktop; a child window's caption moves nothing here.
    const Hwnd top = hwnd;
    if (GetAncestor(hwnd, GA_ROOT) != top || IsIconic(top)) return;
    // A window a modal box disabled takes no press, so no drag either.
    if (!IsWindowEnabled(top)) return;
    auto& backend = WindowSystem::Instance().GetBackend();
    Rect start;
    if (!GetWindowRect(top, &start)) return;
    SendMessage(top, WM_ENTERSIZEMOVE, 0, 0);
    SetCapture(top);
    backend.HoldInputForMove(top, true);
    // The pointer and the keys belong to the move until it ends; every other message (paint,
    // timers, what other threads send) is handled as the program's own loop would.
    Msg msg{};
    // The button let go: the window lies where the pointer was let go, and the release (waiting
    // in the queue, or gone to no window when it came before the move began) is the move's, not a
    // click of whatever lies there now.
    const auto released = [&] {
        FollowPointer(top, start, from);
        while (PeekMessage(&msg, 0, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE) ||
               PeekMessage(&msg, 0, WM_NCLBUTTONUP, WM_NCLBUTTONUP, PM_REMOVE)) {
        }
    };
    bool over = GetAsyncKeyState(VK_LBUTTON) >= 0;
    if (over) released();
    while (!over && GetCapture() == top && IsWindow(top)) {
        if (!GetMessage(&msg, 0, 0, 0)) {
            // A quit request ends the move and, posted again, every loop around it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP ||
            ((msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) && GetAsyncKeyState(VK_LBUTTON) >= 0)) {
            released();
            over = true;
        } else if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
            FollowPointer(top, start, from);
        } else if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE) {
            SetWindowPos(top, 0, start.left, start.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            over = true;
        } else if (!IsMouseInput(msg.message) && !IsKeyInput(msg.message)) {
            TranslateMessage(msg);
            DispatchMessage(msg);
        }
    }
    backend.HoldInputForMove(top, false);
    if (GetCapture() == top) ReleaseCapture();
    if (IsWindow(top)) SendMessage(top, WM_EXITSIZEMOVE, 0, 0);
}

} // namespace plat::win
