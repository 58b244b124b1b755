// A window dragged by a caption it draws itself: the press there (WM_NCHITTEST answers HTCAPTION)
// becomes SC_MOVE, and the window follows the pointer until the button comes up, goes back where
// it was on Escape.

#include <gtest/gtest.h>

#include "platform/win/InputApi.h"
#include "platform/win/WindowSystem.h"
#include "tests/platform/win/TestWindows.h"

namespace plat::win {
namespace {

using test::Recorder;

constexpr int kCaptionHeight = 20;

class UserMoveTest : public test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A popup without a caption of the window system's: it draws its own in its top rows.
        top_ = test::MakeTopLevel(100, 100, 300, 200, WS_POPUP | WS_VISIBLE);
        Recorder::Get().OnMessage(top_, [](Hwnd hwnd, std::uint32_t msg, WParam, LParam lParam) -> std::optional<LResult> {
            if (msg != WM_NCHITTEST) return std::nullopt;
            Rect r;
            GetWindowRect(hwnd, &r);
            return GetYParam(lParam) < r.top + kCaptionHeight ? HTCAPTION : HTCLIENT;
        });
        test::Pump();
    }
    void TearDown() override {
        InjectKey(VK_ESCAPE, false);
        InjectMouseButton({0, 0}, MouseButton::Left, false);
        test::Pump();
        DestroyWindow(top_);
        test::Pump();
        WindowTest::TearDown();
    }
    Rect Place() {
        Rect r;
        GetWindowRect(top_, &r);
        return r;
    }
    int Count(std::uint32_t msg) {
        int n = 0;
        for (std::uint32_t m : Recorder::Get().Messages(top_, {msg})) n += m == msg;
        return n;
    }
    Hwnd top_ = 0;
};

// The pointer's way, however far and however fast: press, moves (the last far outside the window,
// where no window of the window system's lies), release, all made before the window's thread
// handles the first of them, as a quick user's drag reaches a busy program.
TEST_F(UserMoveTest, ADragOfTheOwnCaptionMovesTheWindowByThePointersWay) {
    InjectMouseMove({150, 105});
    InjectMouseButton({150, 105}, MouseButton::Left, true);
    InjectMouseMove({170, 115});
    InjectMouseMove({600, 455});
    InjectMouseButton({600, 455}, MouseButton::Left, false);
    test::Pump();
    EXPECT_EQ(Place(), (Rect{550, 450, 850, 650}));
    EXPECT_EQ(Count(WM_ENTERSIZEMOVE), 1);
    EXPECT_EQ(Count(WM_EXITSIZEMOVE), 1);
    EXPECT_EQ(Count(WM_LBUTTONUP), 0) << "the release ended the move; it is no click of the window's";
    EXPECT_EQ(GetCapture(), 0u);
    // The window system's hit testing follows: a press on the caption at the new place drags again.
    InjectMouseButton({560, 455}, MouseButton::Left, true);
    InjectMouseMove({510, 405});
    InjectMouseButton({510, 405}, MouseButton::Left, false);
    test::Pump();
    EXPECT_EQ(Place(), (Rect{500, 400, 800, 600}));
}

// Escape while the button is still held puts the window back where the drag found it; the later
// release moves nothing.
TEST_F(UserMoveTest, EscapeDuringTheDragPutsTheWindowBack) {
    SetFocus(top_);
    InjectMouseButton({150, 105}, MouseButton::Left, true);
    InjectMouseMove({190, 135});
    InjectKey(VK_ESCAPE, true);
    test::Pump();
    EXPECT_EQ(Place(), (Rect{100, 100, 400, 300}));
    EXPECT_EQ(Count(WM_KEYDOWN), 0) << "the key belonged to the move";
    InjectMouseMove({250, 205});
    InjectMouseButton({250, 205}, MouseButton::Left, false);
    test::Pump();
    EXPECT_EQ(Place(), (Rect{100, 100, 400, 300}));
    // The user drags again at once from the same spot: the second press of a double click drags
    // as the first did.
    InjectMouseButton({150, 105}, MouseButton::Left, true);
    InjectMouseMove({170, 125});
    InjectMouseButton({170, 125}, MouseButton::Left, false);
    test::Pump();
    EXPECT_EQ(Place(), (Rect{120, 120, 420, 320}));
}

// A press on the client area moves nothing.
TEST_F(UserMoveTest, APressBelowTheCaptionIsAClick) {
    InjectMouseButton({150, 150}, MouseButton::Left, true);
    InjectMouseMove({250, 250});
    InjectMouseButton({250, 250}, MouseButton::Left, false);
    test::Pump();
    EXPECT_EQ(Place(), (Rect{100, 100, 400, 300}));
    EXPECT_EQ(Count(WM_LBUTTONUP), 1);
}

// A window a modal box disabled takes no press: its caption drags nothing, and a move asked of it
// all the same (SC_MOVE) does not start.
TEST_F(UserMoveTest, ADisabledWindowDoesNotMove) {
    EnableWindow(top_, false);
    InjectMouseButton({150, 105}, MouseButton::Left, true);
    InjectMouseMove({250, 205});
    InjectMouseButton({250, 205}, MouseButton::Left, false);
    test::Pump();
    EXPECT_EQ(Place(), (Rect{100, 100, 400, 300}));
    InjectMouseButton({150, 105}, MouseButton::Left, true);
    InjectMouseMove({250, 205});
    SendMessage(top_, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MakeLParam(150, 105));
    EXPECT_EQ(Count(WM_ENTERSIZEMOVE), 0);
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_EQ(Place(), (Rect{100, 100, 400, 300}));
}

// A quit request during the drag ends it where the window lies and reaches the loop around it.
TEST_F(UserMoveTest, AQuitRequestEndsTheDragAndIsPostedAgain) {
    InjectMouseButton({150, 105}, MouseButton::Left, true);
    InjectMouseMove({190, 135});
    PostQuitMessage(5);
    Msg msg{};
    bool quit = false;
    while (!quit && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        quit = msg.message == WM_QUIT;
        if (!quit) DispatchMessage(msg);
    }
    EXPECT_TRUE(quit) << "the program's own loop hears the quit request too";
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_EQ(Place(), (Rect{140, 130, 440, 330}));
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_EQ(Count(WM_EXITSIZEMOVE), 1);
}

} // namespace
} // namespace plat::win
