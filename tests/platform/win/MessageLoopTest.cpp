/*
 * Tests MessageLoop's Run, RunModal, idle and message hooks, and how nested loops count dispatch
 * and modal depth. Each fixture test runs against a fake clock installed for its lifetime and one
 * top-level window. Test handlers hang on that window through Recorder and drive the loops by
 * posting messages and quit requests. Run returns the code given to PostQuitMessage, and the final
 * test uses a real clock and a second thread instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/sys/Clock.h"
#include "platform/win/MessageLoop.h"
#include "tests/platform/win/TestWindows.h"

namespace plat::win {
namespace {

using test::Recorder;

class MessageLoopTest : public test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        hwnd_ = test::MakeTopLevel();
    }
    void TearDown() override {
        // The window goes before the base TearDown, while the window system the base set up still
        // exists.
        DestroyWindow(hwnd_);
        WindowTest::TearDown();
    }
    sys::FakeClock clock_;
    // Declared after clock_ so that clock_ is constructed before scoped_ refers to it; the loop
    // below is built with the fake clock already in place.
    sys::ScopedClock scoped_{clock_};
    MessageLoop loop_;
    Hwnd hwnd_ = 0;
};

TEST_F(MessageLoopTest, IdleHookThatIsDoneLetsTheLoopWaitForTheNextMessage) {
    int idleCalls = 0;
    int ticks = 0;
    // The third tick stops the timer and posts quit 7, so no tick arrives after the loop has
    // ended.
    Recorder::Get().OnMessage(hwnd_, [&](Hwnd h, std::uint32_t msg, WParam, LParam) -> std::optional<LResult> {
        if (msg != WM_TIMER) return std::nullopt;
        if (++ticks == 3) {
            KillTimer(h, 1);
            PostQuitMessage(7);
        }
        return 0;
    });
    // Returning true says the idle work is finished, so the loop may block until the next message.
    loop_.SetIdleHook([&] {
        ++idleCalls;
        return true;
    });
    SetTimer(hwnd_, 1, 100, nullptr);
    const auto start = clock_.NowMs();
    EXPECT_EQ(loop_.Run(), 7);
    // Once before each wait: at the start and after the first two ticks; the quit ends the loop.
    EXPECT_EQ(idleCalls, 3);
    // Three ticks of the 100 ms timer: 3 × 100 = 300 ms.
    EXPECT_EQ(clock_.NowMs() - start, 300) << "waiting advanced the fake clock tick by tick";
}

TEST_F(MessageLoopTest, IdleHookThatIsNotDoneIsCalledAgainWithoutWaiting) {
    int idleCalls = 0;
    int posted = 0;
    Recorder::Get().OnMessage(hwnd_, [&](Hwnd, std::uint32_t msg, WParam, LParam) -> std::optional<LResult> {
        if (msg == WM_USER) ++posted;
        return std::nullopt;
    });
    // Like a scanner stepping in the idle handler: it asks to be called again until it finishes,
    // and messages posted in between are still handled.
    loop_.SetIdleHook([&] {
        ++idleCalls;
        // Even calls post, so calls 2, 4, 6, 8 and 10 give five WM_USER; the one from call 10 is
        // expected to be handled before the quit ends Run.
        if (idleCalls % 2 == 0) PostMessage(hwnd_, WM_USER, 0, 0);
        if (idleCalls == 10) PostQuitMessage(0);
        // Returning false keeps the loop calling the hook instead of waiting.
        return false;
    });
    test::Watchdog watchdog(1000);
    const auto start = clock_.NowMs();
    EXPECT_EQ(loop_.Run(), 0);
    EXPECT_EQ(idleCalls, 10);
    EXPECT_EQ(posted, 5);
    // The loop never waited, so the fake clock never advanced.
    EXPECT_EQ(clock_.NowMs(), start) << "never waited";
}

TEST_F(MessageLoopTest, ModalLoopInsideAModalLoop) {
    constexpr std::uint32_t kOpenOuter = WM_USER + 1;
    constexpr std::uint32_t kOpenInner = WM_USER + 2;
    constexpr std::uint32_t kCloseInner = WM_USER + 3;
    constexpr std::uint32_t kCloseOuter = WM_USER + 4;
    std::string trace;
    bool outerDone = false;
    bool innerDone = false;
    Recorder::Get().OnMessage(hwnd_, [&](Hwnd h, std::uint32_t msg, WParam, LParam) -> std::optional<LResult> {
        switch (msg) {
        case kOpenOuter:
            // Run's own dispatch of this message is depth 1.
            EXPECT_EQ(DispatchDepth(), 1);
            trace += "outer{";
            PostMessage(h, kOpenInner, 0, 0);
            // RunModal gives true when its condition, here outerDone, ends it.
            EXPECT_TRUE(loop_.RunModal([&] { return outerDone; }));
            trace += "}outer";
            PostQuitMessage(3);
            return 0;
        case kOpenInner:
            trace += "inner{";
            EXPECT_EQ(loop_.ModalDepth(), 1);
            PostMessage(h, kCloseInner, 0, 0);
            EXPECT_TRUE(loop_.RunModal([&] { return innerDone; }));
            // Back from the inner loop, only the outer modal loop remains.
            EXPECT_EQ(loop_.ModalDepth(), 1);
            trace += "}inner";
            PostMessage(h, kCloseOuter, 0, 0);
            return 0;
        case kCloseInner:
            EXPECT_EQ(loop_.ModalDepth(), 2);
            // The depth counts the dispatches of kOpenOuter, kOpenInner and this message.
            EXPECT_EQ(DispatchDepth(), 3) << "a message of the inner loop, inside the two that opened the loops";
            innerDone = true;
            return 0;
        case kCloseOuter:
            outerDone = true;
            return 0;
        default:
            return std::nullopt;
        }
    });
    test::Watchdog watchdog(1000);
    PostMessage(hwnd_, kOpenOuter, 0, 0);
    EXPECT_EQ(loop_.Run(), 3);
    EXPECT_EQ(trace, "outer{inner{}inner}outer");
    EXPECT_EQ(loop_.ModalDepth(), 0);
    EXPECT_EQ(DispatchDepth(), 0);
}

// A loop a handler runs with the window system's calls alone (a plug-in's modal box knows nothing
// of the program's loop) nests as well: what its messages do can tell that code lies below.
TEST_F(MessageLoopTest, ALoopAHandlerRunsOnItsOwnCountsAsNested) {
    std::vector<int> depths;
    bool done = false;
    Recorder::Get().OnMessage(hwnd_, [&](Hwnd h, std::uint32_t msg, WParam, LParam) -> std::optional<LResult> {
        if (msg == WM_USER) {
            depths.push_back(DispatchDepth());
            PostMessage(h, WM_USER + 1, 0, 0);
            Msg inner;
            while (!done && GetMessage(&inner, 0, 0, 0)) DispatchMessage(inner);
            PostQuitMessage(0);
            return 0;
        }
        if (msg == WM_USER + 1) {
            depths.push_back(DispatchDepth());
            done = true;
            return 0;
        }
        return std::nullopt;
    });
    test::Watchdog watchdog(1000);
    PostMessage(hwnd_, WM_USER, 0, 0);
    EXPECT_EQ(DispatchDepth(), 0);
    EXPECT_EQ(loop_.Run(), 0);
    // 1 for WM_USER from Run, 2 for WM_USER + 1 from the handler's own loop.
    EXPECT_EQ(depths, (std::vector<int>{1, 2}));
    EXPECT_EQ(DispatchDepth(), 0);
}

TEST_F(MessageLoopTest, QuitInsideNestedModalLoopsEndsEveryLoop) {
    int depthSeen = 0;
    Recorder::Get().OnMessage(hwnd_, [&](Hwnd h, std::uint32_t msg, WParam w, LParam) -> std::optional<LResult> {
        if (msg != WM_USER) return std::nullopt;
        // w counts the nesting: messages 0 and 1 each open a modal loop, and message 2 quits at
        // modal depth 2.
        if (w < 2) {
            PostMessage(h, WM_USER, w + 1, 0);
            // A condition that never holds leaves the quit request as the only way out, so
            // RunModal returns false.
            EXPECT_FALSE(loop_.RunModal([] { return false; })) << "ended by the quit request";
        } else {
            depthSeen = loop_.ModalDepth();
            PostQuitMessage(9);
        }
        return 0;
    });
    test::Watchdog watchdog(1000);
    PostMessage(hwnd_, WM_USER, 0, 0);
    EXPECT_EQ(loop_.Run(), 9);
    EXPECT_EQ(depthSeen, 2);
}

TEST_F(MessageLoopTest, MessageHookCanSwallowMessages) {
    // Returning true swallows the message before dispatch: WM_USER never reaches the window,
    // WM_USER + 1 does.
    loop_.SetMessageHook([](Msg& m) { return m.message == WM_USER; });
    PostMessage(hwnd_, WM_USER, 0, 0);
    PostMessage(hwnd_, WM_USER + 1, 0, 0);
    loop_.ProcessMessages();
    EXPECT_EQ(Recorder::Get().Messages(hwnd_, {WM_USER, WM_USER + 1}), (std::vector<std::uint32_t>{WM_USER + 1}));
}

TEST(MessageLoopRealClock, PostFromAnotherThreadWakesAWaitingModalLoop) {
    MessageLoop loop;
    bool finished = false;
    const Hwnd hwnd = CreateMessageWindow([](Hwnd h, std::uint32_t msg, WParam w, LParam l) -> LResult {
        // The window's user data holds the address of finished, passed at creation as its LParam.
        if (msg == WM_USER) *reinterpret_cast<bool*>(GetWindowLongPtr(h, GWLP_USERDATA)) = true;
        return DefWindowProc(h, msg, w, l);
    }, reinterpret_cast<LParam>(&finished));
    test::Watchdog watchdog(5000);
    std::thread poster([hwnd] { PostMessage(hwnd, WM_USER, 0, 0); });
    // The modal loop blocks on the real clock until the post from the other thread wakes it.
    EXPECT_TRUE(loop.RunModal([&] { return finished; }));
    poster.join();
    DestroyWindow(hwnd);
}

} // namespace
} // namespace plat::win
