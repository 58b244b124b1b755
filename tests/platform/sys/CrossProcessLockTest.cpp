// Named mutex, presence and shared memory across processes: a forked child takes the object and
// is killed, and the kernel must hand the object on.

#include "platform/sys/Clock.h"
#include "platform/sys/FileUpdateLock.h"
#include "platform/sys/NamedMutex.h"
#include "platform/sys/ObjectNamespace.h"
#include "platform/sys/SharedMemory.h"
#include "platform/sys/SharedPresence.h"

#include "tests/platform/sys/SaveTargets.h"
#include "tests/platform/sys/ScopedChannelNamespace.h"
#include "tests/platform/sys/TempFolder.h"

#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plat::sys {
namespace {

// Runs `body` in a forked child that then writes one byte and waits to be killed.
class Child {
public:
    template <typename F> explicit Child(F body) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        pid_ = fork();
        if (pid_ == 0) {
            body();
            char c = 1;
            (void)!write(ready[1], &c, 1);
            for (;;) pause();
        }
        close(ready[1]);
        char c = 0;
        EXPECT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
    }
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    ~Child() { Kill(); }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

TEST(NamedMutex, HolderDeathReleasesItToTheNextProcess) {
    test::ScopedChannelNamespace ns("mutex");
    Child child([] {
        auto* m = new NamedMutex("Exclusion"); // kept to the child's end
        m->Lock();
    });
    NamedMutex mine("Exclusion");
    ASSERT_TRUE(mine.Valid());
    EXPECT_FALSE(mine.TryLock());
    child.Kill();
    EXPECT_TRUE(mine.TryLock());
    mine.RemoveName();
    mine.Unlock();
}

// A lock that another process keeps (stopped, or stuck) holds nobody up past the bound: a bounded
// wait fails and an update goes on without it, and the debug output names the lock file and the
// process that holds it. Waited on the fake clock, the bound passes without sleeping.
TEST(LockWait, ALockHeldByAStoppedProcessIsWaitedOnNoLongerThanTheBoundAndItsHolderIsNamed) {
    test::ScopedChannelNamespace ns("bounded");
    testing::TempFolder dir;
    testing::CapturedDebugOutput debug(dir.File("debug.txt"));
    const std::string file = dir.File("LXQ745.ini");
    std::ofstream(file) << "[S]\n";
    Child child([&file] {
        auto* m = new NamedMutex("Exclusion");  // kept to the child's end
        m->Lock();
        auto* l = new FileUpdateLock(file);
        l->Lock();
    });
    FakeClock clock;
    ScopedClock useClock(clock);
    const std::string holder = "process " + std::to_string(child.Pid()) + " (";

    NamedMutex mine("Exclusion");
    const auto started = clock.NowMs();
    EXPECT_FALSE(mine.LockWithin(kLockWaitBound));
    EXPECT_GE(clock.NowMs() - started, kLockWaitBound.count());
    std::string said = debug.Take();
    EXPECT_NE(said.find(".Exclusion.lock is held by " + holder), std::string::npos) << said;
    const auto tried = clock.NowMs();
    EXPECT_FALSE(mine.TryLockWithin(kLockWaitBound)) << "the same wait made of tries";
    EXPECT_GE(clock.NowMs() - tried, kLockWaitBound.count());
    said = debug.Take();
    EXPECT_NE(said.find(".Exclusion.lock is held by " + holder), std::string::npos) << said;

    FileUpdateLock update(file);
    update.Lock();  // returns, without the lock
    said = debug.Take();
    EXPECT_NE(said.find(file + ".lock is held by " + holder), std::string::npos) << said;
    EXPECT_NE(said.find("the file is updated without it, replaced whole"), std::string::npos) << said;
    update.Unlock();

    child.Kill();
    EXPECT_TRUE(mine.TryLockWithin(kLockWaitBound)) << "free again";
    mine.Unlock();
    EXPECT_TRUE(mine.LockWithin(kLockWaitBound)) << "free again";
    mine.RemoveName();
    mine.Unlock();
    EXPECT_TRUE(debug.Take().empty());
}

// Threads of one process that wait together for a mutex another process keeps: the first waits
// for the other process, the others queue behind it in this process, and each gives up once the
// bound has passed since its own call, not after the ones before it. In real seconds: on the fake
// clock, a thread held up by the machine between its reading of the time and its call would find
// the time moved on by the others' waits.
TEST(LockWait, ThreadsWaitingTogetherForAnotherProcessEachGiveUpAfterTheBound) {
    test::ScopedChannelNamespace ns("threads");
    testing::TempFolder dir;
    testing::CapturedDebugOutput debug(dir.File("debug.txt"));
    Child child([] { (new NamedMutex("Exclusion"))->Lock(); }); // kept to the child's end
    RealClock clock;
    NamedMutex mine("Exclusion");
    std::vector<std::future<std::int64_t>> waits;
    for (int t = 0; t < 3; ++t) {
        waits.push_back(std::async(std::launch::async, [&] {
            const auto started = clock.NowMs();
            EXPECT_FALSE(mine.LockWithin(kLockWaitBound));
            return clock.NowMs() - started;
        }));
    }
    for (auto& wait : waits) {
        const std::int64_t waited = wait.get();
        EXPECT_GE(waited, kLockWaitBound.count());
        EXPECT_LT(waited, kLockWaitBound.count() * 9 / 5) << "one wait added to another's";
    }
    const std::string said = debug.Take();
    EXPECT_NE(said.find(".Exclusion.lock is held by process " + std::to_string(child.Pid()) + " ("), std::string::npos) << said;
}

// A namespace's lock files go with their last holder: locked and let go, made and never locked,
// in a process that ends without its destructors (killed) or with them, nothing is left in the
// user's runtime folder.
TEST(NamedMutex, ItsFileGoesWithItsLastHolderAndAProcessKilledLeavesNone) {
    test::ScopedChannelNamespace ns("leftovers");
    {
        Child killed([] {
            auto* m = new NamedMutex("Probe");  // made, never locked, and killed
            (void)m;
        });
    }
    {
        Child killedAfterUse([] {
            auto* m = new NamedMutex("Exclusion");
            m->Lock();
            m->Unlock();
        });
    }
    {
        NamedMutex used("Exclusion"), unused("Probe");
        used.Lock();
        used.Lock();  // recursive: the file stays while held
        used.Unlock();
        EXPECT_EQ(ns.Leftovers().size(), 1u);
        used.Unlock();
        EXPECT_TRUE(used.TryLock());
        used.Unlock();
        EXPECT_TRUE(used.LockWithin(kLockWaitBound));
        used.Unlock();
    }
    EXPECT_EQ(ns.Leftovers(), std::vector<std::string>{});
}

TEST(NamedMutex, AWaiterOnARemovedNameTakesTheNewFile) {
    test::ScopedChannelNamespace ns("mutex");
    NamedMutex last("X");
    last.Lock();
    NamedMutex waiter("X"); // opened the file that is about to lose its name
    last.RemoveName();
    last.Unlock();
    waiter.Lock();
    NamedMutex newcomer("X"); // finds the name's new file
    EXPECT_FALSE(newcomer.TryLock()) << "both would hold the mutex at once";
    waiter.RemoveName();
    waiter.Unlock();
}

TEST(NamedMutex, IsRecursiveForItsThreadAndExcludesOtherThreads) {
    test::ScopedChannelNamespace ns("mutex");
    NamedMutex m("M");
    m.Lock();
    ASSERT_TRUE(m.TryLock());
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = m.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
    m.Unlock();
    m.Unlock();
    std::thread([&] {
        otherGotIt = m.TryLock();
        if (otherGotIt) m.Unlock();
    }).join();
    EXPECT_TRUE(otherGotIt);
    m.Lock();
    m.RemoveName();
    m.Unlock();
}

TEST(SharedPresence, FirstAndLastAreKnownEvenAfterACrash) {
    test::ScopedChannelNamespace ns("presence");
    {
        Child child([] { (new SharedPresence("Table"))->Join(); });
        SharedPresence a("Table");
        EXPECT_EQ(a.Join(), std::optional<bool>(false)) << "the child is present";
        child.Kill();
        EXPECT_TRUE(a.Leave()) << "the dead child does not count";
    }
    SharedPresence a("Table"), b("Table");
    EXPECT_EQ(a.Join(), std::optional<bool>(true));
    EXPECT_EQ(b.Join(), std::optional<bool>(false));
    EXPECT_FALSE(a.Leave());
    EXPECT_TRUE(b.Leave());
    const std::string path = RuntimeFolder() + "/" + NamespacedObjectName("Table") + ".lock";
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "the last to leave removes the file";
}

// A process stopped while it joins or leaves holds the presence file: a join waits for it no
// longer than the bound, names it, and registers nothing; once it is gone the join goes through.
TEST(SharedPresence, AJoinWhileAnotherProcessHoldsTheFileGivesUpAfterTheBoundAndNamesIt) {
    test::ScopedChannelNamespace ns("presence");
    testing::TempFolder dir;
    testing::CapturedDebugOutput debug(dir.File("debug.txt"));
    FakeClock clock;
    ScopedClock useClock(clock);
    SharedPresence mine("Table");
    {
        Child stopped([] { (new LockFile("Table"))->LockExclusive(); }); // kept to the child's end
        const auto started = clock.NowMs();
        EXPECT_EQ(mine.Join(kLockWaitBound), std::nullopt);
        EXPECT_GE(clock.NowMs() - started, kLockWaitBound.count());
        EXPECT_LT(clock.NowMs() - started, 2 * kLockWaitBound.count());
        const std::string said = debug.Take();
        EXPECT_NE(said.find(NamespacedObjectName("Table") + ".lock is held by process " + std::to_string(stopped.Pid()) + " ("),
                  std::string::npos)
            << said;
        EXPECT_FALSE(mine.Leave()) << "nothing was registered to leave";
    }
    EXPECT_EQ(mine.Join(kLockWaitBound), std::optional<bool>(true));
    EXPECT_TRUE(mine.Leave());
}

TEST(SharedMemory, SecondOpenSeesTheSameZeroFilledBytes) {
    test::ScopedChannelNamespace ns("shm");
    bool created = false;
    auto a = SharedMemory::OpenOrCreate("Mem", 14885, created);
    ASSERT_TRUE(a);
    EXPECT_TRUE(created);
    EXPECT_EQ(a->Data()[14884], std::byte{0});
    a->Data()[100] = std::byte{0x5A};
    Child child([] {
        bool c = true;
        auto m = SharedMemory::OpenOrCreate("Mem", 14885, c);
        if (m && !c && m->Data()[100] == std::byte{0x5A}) m->Data()[101] = std::byte{1};
    });
    EXPECT_EQ(a->Data()[101], std::byte{1});
    SharedMemory::Remove("Mem");
    auto fresh = SharedMemory::OpenOrCreate("Mem", 16, created);
    EXPECT_TRUE(created);
    SharedMemory::Remove("Mem");
}

} // namespace
} // namespace plat::sys
