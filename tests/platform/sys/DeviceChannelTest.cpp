/*
 * Tests the DeviceChannel client (listing, DeviceHandle requests, DeviceNotifications and the
 * peer-credential rule) against hosts that run inside the test process on a channel namespace of
 * the test's own. FakeHost accepts connections on one thread and serves each connection on a
 * worker thread. It decodes each record's wire header and answers List, Open, Subscribe and
 * Control, while it only counts Cancel. Notify sends notice records to every connection that
 * subscribed. The tests check what happens with no host, a silent host, a late host, a host that
 * leaves, and time-outs that change between requests.
 */
#include "platform/sys/DeviceChannel.h"

#include "tests/platform/sys/NoticeHost.h"
#include "tests/platform/sys/ScopedChannelNamespace.h"
#include "tests/platform/sys/ScopedRequestTimeout.h"
#include "tests/platform/sys/StandInListener.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <future>
#include <list>

namespace plat::sys {
namespace {

// Gives each test its own channel name, so tests never meet a real host or each other.

std::vector<std::uint8_t> Bytes(const void* data, std::size_t length) {
    // Copies the raw bytes of a wire struct or buffer into a vector, which is how both records and
    // expected outputs are put together.
    const auto* p = static_cast<const std::uint8_t*>(data);
    return {p, p + length};
}

// A small stand-in for the driver host: two devices, one that echoes requests, and a subscriber
// list the test can notify. Control answers describe what arrived, so the test sees the wire.
class FakeHost {
public:
    // Listening starts before the accept thread runs, so a client that connects as soon as the
    // constructor returns finds the listener.
    FakeHost() {
        EXPECT_TRUE(listener_.Listen());
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    // The order matters. Shutting the listener down makes Accept return an invalid socket, which
    // ends AcceptLoop. Shutting down each live socket then makes its worker's Receive return, so
    // each join can finish.
    ~FakeHost() {
        listener_.Shutdown();
        acceptor_.join();
        for (auto& s : live_) s->Shutdown();
        for (auto& t : workers_) t.join();
    }

    // A notice record is a header of kind Notice with id 0, then the event, then the path bytes
    // with no terminator. The mutex keeps a connection that subscribes at the same moment out of
    // the list while it is being walked.
    void Notify(wire::NoticeEvent event, const std::string& path) {
        wire::NoticeMessage notice{{static_cast<std::uint32_t>(wire::Kind::Notice), 0},
                                   static_cast<std::uint32_t>(event)};
        auto record = Bytes(&notice, sizeof notice);
        record.insert(record.end(), path.begin(), path.end());
        std::lock_guard lock(mutex_);
        for (auto* s : subscribers_) s->Send(record.data(), record.size());
    }
    // The future becomes ready once a Subscribe has been answered and its connection registered,
    // so a Notify sent after that point reaches it.
    std::future<void> SubscriberArrived() { return subscribed_.get_future(); }

    // Set by a test to let the worker that holds a 0x1A7E request go on and answer it.
    std::promise<void> lateAnswer;
    // The process id that Accept reported for the latest connection.
    pid_t lastPeer = 0;
    std::atomic<int> cancels{0};
    // Counts the Control requests the host holds back (0xB10C and 0x1A7E), so a test can spin
    // until its request has reached the host.
    std::atomic<int> unanswered{0};

private:
    // Runs until Accept returns an invalid socket, which the destructor's Shutdown causes.
    void AcceptLoop() {
        for (;;) {
            pid_t peer = 0;
            ChannelSocket socket = listener_.Accept(&peer);
            if (!socket.Valid()) return;
            lastPeer = peer;
            std::lock_guard lock(mutex_);
            // A std::list of unique_ptr keeps each socket at a fixed address, so the reference its
            // worker holds and the pointer in subscribers_ stay valid as connections are added.
            live_.push_back(std::make_unique<ChannelSocket>(std::move(socket)));
            ChannelSocket* s = live_.back().get();
            workers_.emplace_back([this, s] { Serve(*s); });
        }
    }

    // An answer echoes the request's id, so the client can tell which request it answers. Output
    // bytes follow the fixed struct, and the optional descriptor goes with the record.
    void Answer(const ChannelSocket& s, std::uint32_t id, std::uint32_t status, std::uint64_t count,
                const std::vector<std::uint8_t>& out, int fd = -1) {
        wire::AnswerMessage answer{{static_cast<std::uint32_t>(wire::Kind::Answer), id}, status, 0,
                                   count};
        auto record = Bytes(&answer, sizeof answer);
        record.insert(record.end(), out.begin(), out.end());
        s.Send(record.data(), record.size(), fd);
    }

    // Each Receive fills buffer with one record, and a result of 0 or less ends the worker. The
    // header is copied out with memcpy because the buffer gives no alignment for the struct.
    void Serve(ChannelSocket& s) {
        std::vector<std::uint8_t> buffer;
        for (;;) {
            int fd = -1;
            if (s.Receive(buffer, &fd) <= 0) return;
            wire::WireHeader header{};
            std::memcpy(&header, buffer.data(), sizeof header);
            switch (static_cast<wire::Kind>(header.kind)) {
            case wire::Kind::List: {
                // sizeof counts the final terminator, so the answer holds "dev#0\0dev#1\0", 12
                // bytes.
                const char paths[] = "dev#0\0dev#1";
                Answer(s, header.id, 0, 0, Bytes(paths, sizeof paths));
                break;
            }
            case wire::Kind::Open: {
                // The path is everything after the header, with no terminator.
                const std::string path(buffer.begin() + sizeof header, buffer.end());
                // Only "dev#0" opens; any other path is answered with kStatusNoSuchDevice.
                Answer(s, header.id, path == "dev#0" ? 0 : wire::kStatusNoSuchDevice, 0, {});
                break;
            }
            case wire::Kind::Subscribe: {
                Answer(s, header.id, 0, 0, {});
                std::lock_guard lock(mutex_);
                // The answer goes out before the connection is added, so a notice can never come
                // ahead of the answer.
                subscribers_.push_back(&s);
                subscribed_.set_value();
                break;
            }
            // Cancel is never answered; it is only counted.
            case wire::Kind::Cancel: ++cancels; break;
            case wire::Kind::Control: {
                wire::ControlMessage request{};
                std::memcpy(&request, buffer.data(), sizeof request);
                if (request.code == 0xB10C) {  // never answered: the client must not hang
                    ++unanswered;
                    break;
                }
                // The worker blocks until the test sets lateAnswer, and then answers as for any
                // other code, so the answer arrives after the client's time-out.
                if (request.code == 0x1A7E) {  // answered only when the test lets it
                    ++unanswered;
                    lateAnswer.get_future().wait();
                }
                // Output: the request's fields, then its input bytes; byte count = inPointer + 1.
                std::vector<std::uint8_t> out = Bytes(&request.code, 20);
                // The request's input bytes follow the fixed ControlMessage struct.
                out.insert(out.end(), buffer.begin() + sizeof request, buffer.end());
                int reply = -1;
                if (fd >= 0) {  // answer a passed descriptor with a shared page holding 0x5A
                    // A 4096-byte memory file whose first byte is written through a shared
                    // mapping, so the mapping the client makes of the returned descriptor reads
                    // 0x5A.
                    reply = memfd_create("ring", MFD_CLOEXEC);
                    EXPECT_EQ(ftruncate(reply, 4096), 0);
                    auto* page = static_cast<std::uint8_t*>(
                        mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, reply, 0));
                    page[0] = 0x5A;
                    munmap(page, 4096);
                    const std::uint64_t one = 1;
                    // Adds 1 to the client's eventfd counter; an eventfd write is always 8 bytes.
                    EXPECT_EQ(write(fd, &one, sizeof one), 8);  // signal the client's event
                    close(fd);
                }
                Answer(s, header.id, 0x1234, request.inPointerValue + 1, out, reply);
                // The host's own copy of the descriptor is closed once the answer carrying it has
                // been sent.
                if (reply >= 0) close(reply);
                break;
            }
            default: break;
            }
        }
    }

    test::StandInListener listener_;
    std::thread acceptor_;
    std::mutex mutex_;
    std::list<std::unique_ptr<ChannelSocket>> live_;
    std::list<std::thread> workers_;
    std::vector<ChannelSocket*> subscribers_;
    // Fulfilled by the first Subscribe only.
    std::promise<void> subscribed_;
};

// With no host in the namespace, nothing is listed and nothing opens.
TEST(DeviceChannel, WithoutHostNothingIsPresentAndNothingOpens) {
    test::ScopedChannelNamespace ns{"chtest"};
    EXPECT_TRUE(ListDeviceInterfaces().empty());
    DeviceHandle handle;
    EXPECT_EQ(handle.Open("dev#0"), wire::kStatusNoSuchDevice);
    std::uint64_t bytes = 7;
    // The handle was never opened, so Control fails with kStatusInvalidHandle and resets the count
    // from 7 to 0.
    EXPECT_EQ(handle.Control(1, nullptr, 0, nullptr, 0, 0, &bytes), wire::kStatusInvalidHandle);
    EXPECT_EQ(bytes, 0u);
    DeviceNotifications notices;
    // Start reports failure when there is no host to subscribe to.
    EXPECT_FALSE(notices.Start([](DeviceEvent, const std::string&) {}));
    notices.Stop();  // must not wait for the retry period
}

TEST(DeviceChannel, ListsOpensAndCarriesRequestsBothWays) {
    test::ScopedChannelNamespace ns{"chtest"};
    FakeHost host;
    EXPECT_EQ(ListDeviceInterfaces(), (std::vector<std::string>{"dev#0", "dev#1"}));

    DeviceHandle handle;
    EXPECT_EQ(handle.Open("dev#9"), wire::kStatusNoSuchDevice);
    EXPECT_FALSE(handle.IsOpen());
    ASSERT_EQ(handle.Open("dev#0"), 0u);
    // The host runs in this process, so the peer id it read is this process's own.
    EXPECT_EQ(host.lastPeer, getpid());

    const std::uint8_t in[3] = {0xA1, 0xB2, 0xC3};
    std::uint8_t out[32];
    // The 0xEE fill shows which output bytes the client did not write.
    std::memset(out, 0xEE, sizeof out);
    std::uint64_t bytes = 0;
    // The host returns the in-pointer value plus one as the count: 0x1122334455 + 1 =
    // 0x1122334456.
    ASSERT_EQ(handle.Control(0x223FE8, in, 3, out, 22, 0x1122334455ull, &bytes), 0x1234u);
    EXPECT_EQ(bytes, 0x1122334456ull);
    std::uint32_t fields[5];
    std::memcpy(fields, out, sizeof fields);
    EXPECT_EQ(fields[0], 0x223FE8u);  // code
    EXPECT_EQ(fields[1], 3u);         // input length
    EXPECT_EQ(fields[2], 22u);        // output length
    // Bytes 20 and 21 are the first two input bytes. The output length of 22 leaves 0xC3 uncopied,
    // so out[22] keeps its 0xEE.
    EXPECT_EQ(out[20], 0xA1);
    EXPECT_EQ(out[21], 0xB2);
    EXPECT_EQ(out[22], 0xEE) << "no more than the output length is copied";

    // A descriptor travels with the request and another comes back with the answer.
    const int event = eventfd(0, EFD_CLOEXEC);
    int ring = -1;
    // The eventfd goes to the host with the request, and ring receives the descriptor that comes
    // back with the answer.
    ASSERT_EQ(handle.Control(0x223400, nullptr, 0, nullptr, 0, 0, &bytes, event, &ring), 0x1234u);
    std::uint64_t signalled = 0;
    EXPECT_EQ(read(event, &signalled, sizeof signalled), 8);
    EXPECT_EQ(signalled, 1u);
    ASSERT_GE(ring, 0);
    auto* page = static_cast<std::uint8_t*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, ring, 0));
    ASSERT_NE(page, MAP_FAILED);
    EXPECT_EQ(page[0], 0x5A);
    munmap(page, 4096);
    close(ring);
    close(event);
}

TEST(DeviceChannel, CancelReachesHostAndCloseReleasesBlockedRequest) {
    test::ScopedChannelNamespace ns{"chtest"};
    FakeHost host;
    DeviceHandle handle;
    ASSERT_EQ(handle.Open("dev#0"), 0u);
    // 0xB10C is never answered, so this call blocks until the handle is closed.
    auto blocked = std::async(std::launch::async, [&] {
        std::uint64_t bytes = 0;
        return handle.Control(0xB10C, nullptr, 0, nullptr, 0, 0, &bytes);
    });
    while (host.unanswered.load() == 0) std::this_thread::yield();
    handle.CancelIo();  // must get through while the request blocks the handle
    while (host.cancels.load() == 0) std::this_thread::yield();
    // Close must wake the blocked Control, which then returns kStatusNotConnected.
    handle.Close();
    EXPECT_EQ(blocked.get(), wire::kStatusNotConnected);
    EXPECT_FALSE(handle.IsOpen());
}

TEST(DeviceChannel, SubscribersHearArrivalAndRemovalInOrder) {
    test::ScopedChannelNamespace ns{"chtest"};
    FakeHost host;
    // The future is taken before Start, so a subscription that arrives at once is not missed.
    auto subscribed = host.SubscriberArrived();
    std::mutex mutex;
    std::vector<std::pair<DeviceEvent, std::string>> heard;
    std::promise<void> twoHeard;
    DeviceNotifications notices;
    ASSERT_TRUE(notices.Start([&](DeviceEvent event, const std::string& path) {
        std::lock_guard lock(mutex);
        heard.emplace_back(event, path);
        if (heard.size() == 2) twoHeard.set_value();
    }));
    // Without this wait, Notify could run before the connection is in subscribers_, and the
    // notices would go nowhere.
    subscribed.wait();
    host.Notify(wire::NoticeEvent::Arrived, "dev#1");
    host.Notify(wire::NoticeEvent::Removed, "dev#0");
    twoHeard.get_future().wait();
    notices.Stop();
    // The callback takes the same mutex, so heard is read here only while the mutex is held.
    std::lock_guard lock(mutex);
    EXPECT_EQ(heard, (std::vector<std::pair<DeviceEvent, std::string>>{
                         {DeviceEvent::Arrived, "dev#1"}, {DeviceEvent::Removed, "dev#0"}}));
}

// A loaded host counts the subscriber when it reads the subscription and tells it a removal
// before its answer goes out, after the request time-out. The library's subscription is that
// connection: the removal is heard, and no second subscription takes its place (which would leave
// the host telling a connection nobody reads).
TEST(DeviceChannel, NoticesHearAHostThatTellsBeforeItAnswersLate) {
    test::ScopedChannelNamespace ns{"chtest"};
    // The time-out is saved so that it can be restored at the end, since it applies to the whole
    // process.
    const auto oldTimeout = RequestTimeout();
    SetRequestTimeout(std::chrono::milliseconds(20));
    test::NoticeHost host(test::NoticeHost::Answers::WhenReleased);
    ASSERT_TRUE(host.Listening());
    std::mutex mutex;
    std::vector<std::pair<DeviceEvent, std::string>> heard;
    const auto heardCount = [&] {
        std::lock_guard lock(mutex);
        return heard.size();
    };
    DeviceNotifications notices;
    // Start gives up when the host's answer fails to come within 20 ms, but the test expects the
    // connection it opened to remain the subscription.
    EXPECT_FALSE(notices.Start(
        [&](DeviceEvent event, const std::string& path) {
            std::lock_guard lock(mutex);
            heard.emplace_back(event, path);
        },
        std::chrono::milliseconds(5)))
        << "no answer within the time-out";
    ASSERT_TRUE(lxq_test::Eventually([&] { return host.Subscribers() != 0; }));
    host.Notify(wire::NoticeEvent::Removed, "dev#0");
    ASSERT_TRUE(lxq_test::Eventually([&] { return heardCount() >= 1; })) << "the removal is lost";
    EXPECT_TRUE(notices.Listening()) << "told on the subscription: the host has it";
    // Exactly one subscriber means Start made no second subscription after its time-out.
    EXPECT_EQ(host.Subscribers(), 1u) << "the subscription was kept, not made again";

    host.ReleaseAnswers();
    // A notice with no path reaches the callback as an empty string.
    host.Notify(wire::NoticeEvent::SystemSleep);
    ASSERT_TRUE(lxq_test::Eventually([&] { return heardCount() >= 2; }));
    EXPECT_TRUE(notices.Listening());
    EXPECT_EQ(host.Subscribers(), 1u);
    notices.Stop();
    SetRequestTimeout(oldTimeout);
    std::lock_guard lock(mutex);
    EXPECT_EQ(heard, (std::vector<std::pair<DeviceEvent, std::string>>{{DeviceEvent::Removed, "dev#0"},
                                                                        {DeviceEvent::SystemSleep, ""}}));
}

TEST(DeviceChannel, NoticesFindAHostThatStartsLaterAndHearWhatIsPresent) {
    test::ScopedChannelNamespace ns{"chtest"};
    std::promise<std::pair<DeviceEvent, std::string>> first;
    bool told = false;
    DeviceNotifications notices;
    // No host exists yet, so Start fails, and the notices are expected to arrive once a host
    // appears.
    ASSERT_FALSE(notices.Start(
        [&](DeviceEvent event, const std::string& path) {
            // The told flag keeps the promise from being set a second time by a later notice.
            if (!told) first.set_value({event, path});
            told = true;
        },
        std::chrono::milliseconds(5)));
    // The fake host answers a replaying subscription with nothing; the notice it sends after the
    // subscription arrives stands for a present device.
    FakeHost host;
    host.SubscriberArrived().wait();
    host.Notify(wire::NoticeEvent::Arrived, "dev#0");
    EXPECT_EQ(first.get_future().get(), std::make_pair(DeviceEvent::Arrived, std::string("dev#0")));
    notices.Stop();
}

TEST(DeviceChannel, AHostThatStopsAnsweringCostsOneTimeOutAndTheLateAnswerHeals) {
    test::ScopedChannelNamespace ns{"chtest"};
    FakeHost host;
    const test::ScopedRequestTimeout timeout(std::chrono::milliseconds(300));
    DeviceHandle handle;
    ASSERT_EQ(handle.Open("dev#0"), 0u);
    std::uint64_t bytes = 0;

    auto started = std::chrono::steady_clock::now();
    // The host holds 0x1A7E back, so this request waits out the full 300 ms time-out.
    EXPECT_EQ(handle.Control(0x1A7E, nullptr, 0, nullptr, 0, 0, &bytes), kStatusRequestTimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    // Until the host answers the stalled request, later ones fail at once instead of each
    // waiting out its own time-out.
    started = std::chrono::steady_clock::now();
    // These five run while the stalled request is still unanswered, and together they must take
    // less than one time-out.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(handle.Control(0x223FE8, nullptr, 0, nullptr, 0, 0, &bytes), kStatusRequestTimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300)) << "less than one time-out for all five";

    host.lateAnswer.set_value();
    // With an in-pointer of 41 the count is 42, while the late answer to 0x1A7E (in-pointer 0)
    // would carry 1, so bytes shows which answer was taken.
    auto healed = [&] { return handle.Control(0x223FE8, nullptr, 0, nullptr, 0, 41, &bytes); };
    std::uint32_t status = kStatusRequestTimedOut;
    // Retries until a request is no longer refused while the late answer is outstanding.
    lxq_test::Eventually([&] { return (status = healed()) != kStatusRequestTimedOut; });
    EXPECT_EQ(status, 0x1234u) << "the late answer is taken, not mistaken for the new one";
    EXPECT_EQ(bytes, 42u);
}

TEST(DeviceChannel, ATimeOutShortenedAfterAnAnsweredRequestHoldsForTheNextOne) {
    test::ScopedChannelNamespace ns{"chtest"};
    FakeHost host;
    DeviceHandle handle;
    ASSERT_EQ(handle.Open("dev#0"), 0u);
    std::uint64_t bytes = 0;
    // The handle waits in its receive, with the time-out it had then set on the socket.
    ASSERT_EQ(handle.Control(0x223FE8, nullptr, 0, nullptr, 0, 0, &bytes), 0x1234u);
    const test::ScopedRequestTimeout timeout(std::chrono::milliseconds(200));
    const auto started = std::chrono::steady_clock::now();
    // 0xB10C is never answered, so the call has to end on the 200 ms time-out set after the
    // earlier request.
    EXPECT_EQ(handle.Control(0xB10C, nullptr, 0, nullptr, 0, 0, &bytes), kStatusRequestTimedOut);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::seconds(3)) << "the time-out of the earlier request held instead";
}

TEST(DeviceChannel, OpenAndListGiveUpOnAHostThatAcceptsButNeverAnswers) {
    test::ScopedChannelNamespace ns{"chtest"};
    // Connections are accepted, but nothing is ever answered.
    test::StandInListener silent;  // takes connections into its backlog and reads nothing
    ASSERT_TRUE(silent.Listen());
    const test::ScopedRequestTimeout timeout(std::chrono::milliseconds(100));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(ListDeviceInterfaces().empty());
    DeviceHandle handle;
    EXPECT_EQ(handle.Open("dev#0"), wire::kStatusNoSuchDevice);
    EXPECT_FALSE(handle.IsOpen());
    // With a 100 ms time-out, listing and opening together must give up in well under 2 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST(DeviceChannel, AHostThatGoesAwayTakesItsDevicesAndSleepAndWakeComeThrough) {
    test::ScopedChannelNamespace ns{"chtest"};
    auto host = std::make_unique<FakeHost>();
    auto subscribed = host->SubscriberArrived();
    std::mutex mutex;
    std::vector<std::pair<DeviceEvent, std::string>> heard;
    std::condition_variable changed;
    DeviceNotifications notices;
    ASSERT_TRUE(notices.Start(
        [&](DeviceEvent event, const std::string& path) {
            std::lock_guard lock(mutex);
            heard.emplace_back(event, path);
            changed.notify_all();
        },
        std::chrono::hours(1)));
    subscribed.wait();
    host->Notify(wire::NoticeEvent::SystemSleep, "");
    host->Notify(wire::NoticeEvent::SystemWake, "");
    host->Notify(wire::NoticeEvent::Arrived, "dev#2");
    // Destroying the host closes every connection. The expected list below has a Removed for each
    // listed device and for the one that arrived, in that order.
    host.reset();  // both present devices and the one that arrived are gone with it
    std::unique_lock lock(mutex);
    // Waits up to 10 seconds for all six events, three notified and three removals.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return heard.size() == 6; }));
    EXPECT_EQ(heard, (std::vector<std::pair<DeviceEvent, std::string>>{
                         {DeviceEvent::SystemSleep, ""},
                         {DeviceEvent::SystemWake, ""},
                         {DeviceEvent::Arrived, "dev#2"},
                         {DeviceEvent::Removed, "dev#0"},
                         {DeviceEvent::Removed, "dev#1"},
                         {DeviceEvent::Removed, "dev#2"}}));
    // The mutex is released before Stop, so a callback that is still running can take it.
    lock.unlock();
    notices.Stop();
}

// The one reading of a peer's credentials and the one rule of whom a program (and the driver
// host) talks to: a record that came whole, with a process id a process can have (0: one in a
// pid namespace the reader cannot see), of this user or root.
TEST(PeerCredentials, AreReadWholeAndAdmitOnlyThisUserOrRoot) {
    int pair[2];
    // Both ends belong to this process, so the peer credentials read here are its own pid and
    // effective uid.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    ucred credentials{};
    ASSERT_TRUE(PeerCredentials(pair[0], credentials));
    EXPECT_EQ(credentials.pid, getpid());
    EXPECT_EQ(credentials.uid, geteuid());
    EXPECT_TRUE(OwnUserOrRoot(credentials));
    close(pair[0]);
    close(pair[1]);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // A pipe has no peer credentials, so reading them fails.
    EXPECT_FALSE(PeerCredentials(pipeEnds[0], credentials)) << "not a socket";
    close(pipeEnds[0]);
    close(pipeEnds[1]);

    const ucred mine{getpid(), geteuid(), getegid()};
    struct Case {
        const char* what;
        ucred credentials;
        socklen_t length;
        bool whole;
    };
    // A pid of 0 counts as valid and -1 does not. A record shorter than a ucred, or an empty one,
    // is not whole.
    const Case cases[] = {
        {"a process of this namespace", mine, sizeof(ucred), true},
        {"a process of a pid namespace this one cannot see", {0, geteuid(), getegid()}, sizeof(ucred), true},
        {"an id no process has", {-1, geteuid(), getegid()}, sizeof(ucred), false},
        {"a short record", mine, sizeof(ucred) - sizeof(gid_t), false},
        {"nothing", mine, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(CredentialsWhole(c.credentials, c.length), c.whole) << c.what;

    // Picks a uid that differs from this process's effective uid.
    const uid_t stranger = geteuid() == 65534 ? 65533 : 65534;
    // Root (uid 0) is accepted whatever the caller's own uid.
    EXPECT_TRUE(OwnUserOrRoot({getpid(), 0, 0})) << "root";
    EXPECT_FALSE(OwnUserOrRoot({getpid(), stranger, stranger})) << "another user";
}

} // namespace
} // namespace plat::sys
