// The computer's sleep and wake as the driver host relays them, each told once, and nothing else
// of what the host tells: the source neither waits for a host nor misses one that starts later,
// nor one that tells before it answers the subscription.

#include "platform/sys/PowerBroadcastSource.h"

#include "tests/platform/sys/NoticeHost.h"
#include "tests/platform/sys/ScopedChannelNamespace.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

namespace plat::sys {
namespace {

using Event = PowerBroadcastSource::Event;

// A source started before any host, with what it heard.
class PowerBroadcastSourceTest : public ::testing::Test {
protected:
    void StartSource() {
        // No host is listening yet and none will be until Start has returned: a Start that waited
        // for one would never return. The bound only tells such a wait from a slow machine.
        auto starting = std::async(std::launch::async, [&] {
            source.Start(
                [&](Event e) {
                    std::lock_guard lock(mutex);
                    heard.push_back(e);
                    changed.notify_all();
                },
                std::chrono::milliseconds(5));
        });
        ASSERT_EQ(starting.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "no host: no wait";
    }
    // Sleep and wake among the rest of what a host tells, each twice as two sources would.
    static void TellSleepAndWake(test::NoticeHost& host) {
        host.Notify(wire::NoticeEvent::SystemWake); // awake already: nothing to tell
        host.Notify(wire::NoticeEvent::Arrived, "dev#0");
        host.Notify(wire::NoticeEvent::SystemSleep);
        host.Notify(wire::NoticeEvent::SystemSleep); // the same sleep from the second source
        host.Notify(wire::NoticeEvent::Removed, "dev#0");
        host.Notify(wire::NoticeEvent::SystemWake);
    }
    // Waits until two events are heard (the bound only ends a hang) and returns them.
    std::vector<Event> HeardTwo() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return heard.size() >= 2; });
        return heard;
    }

    test::ScopedChannelNamespace ns{"power"};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> heard;
    PowerBroadcastSource source;
};

TEST_F(PowerBroadcastSourceTest, HearsSleepAndWakeOnlyAndFindsAHostThatStartsLater) {
    StartSource();
    test::NoticeHost host;
    ASSERT_TRUE(host.Listening());
    ASSERT_TRUE(lxq_test::Eventually([&] { return host.Subscribers() != 0; }));
    TellSleepAndWake(host);
    EXPECT_EQ(HeardTwo(), (std::vector<Event>{Event::Suspend, Event::Resume}));
    source.Stop();
}

// A loaded host counts the subscriber when it reads the subscription and tells it the sleep
// before its answer goes out, which may come after the request time-out. The subscription is
// that connection: the sleep and wake on it are heard, and no second one takes its place (which
// would leave the host telling a connection nobody reads).
TEST_F(PowerBroadcastSourceTest, HearsAHostThatTellsBeforeItAnswersLate) {
    const auto oldTimeout = RequestTimeout();
    SetRequestTimeout(std::chrono::milliseconds(20));
    StartSource();
    test::NoticeHost host(test::NoticeHost::Answers::WhenReleased);
    ASSERT_TRUE(host.Listening());
    ASSERT_TRUE(lxq_test::Eventually([&] { return host.Subscribers() != 0; }));
    TellSleepAndWake(host);
    EXPECT_EQ(HeardTwo(), (std::vector<Event>{Event::Suspend, Event::Resume}));
    EXPECT_TRUE(source.HostListening()) << "told on the subscription: the host has it";
    EXPECT_EQ(host.Subscribers(), 1u) << "the subscription was kept, not made again";

    host.ReleaseAnswers();
    host.Notify(wire::NoticeEvent::SystemSleep);
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return heard.size() >= 3; });
        EXPECT_EQ(heard, (std::vector<Event>{Event::Suspend, Event::Resume, Event::Suspend}));
    }
    EXPECT_TRUE(source.HostListening());
    EXPECT_EQ(host.Subscribers(), 1u);
    source.Stop();
    SetRequestTimeout(oldTimeout);
}

} // namespace
} // namespace plat::sys
