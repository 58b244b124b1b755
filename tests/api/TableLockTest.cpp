// The receiver table's lock kept by another program of the user (stopped, or stuck while holding
// it): a program that loads the library, lists, opens or closes the receivers or unloads the
// library waits for it no longer than the bound, fails clearly, and its debug output names the
// lock and the process holding it. What it holds itself is let go all the same, and the table is
// whole again once the lock is free. The same for the mark of another program's probe of the
// receivers, which an open waits for.

#include "api/RadioLibrary.h"
#include "platform/sys/Clock.h"
#include "platform/sys/NamedMutex.h"
#include "tests/api/ApiFixture.h"
#include "tests/api/PeerProcess.h"
#include "tests/platform/sys/SaveTargets.h"

#include <csignal>
#include <functional>
#include <future>
#include <optional>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace lxq::api::testing {
namespace {

// Another process that takes the table's lock (or another named mutex, or what `hold` takes) and
// keeps it until killed.
class Holder {
public:
    explicit Holder(const char* name = kExclusionMutexName)
        : Holder([name] { (new plat::sys::NamedMutex(name))->Lock(); }) {} // kept to the end
    explicit Holder(const std::function<void()>& hold) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            hold();
            (void)!::write(ready[1], "h", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
    }
    ~Holder() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

class TableLock : public ApiFixture {
protected:
    void SetUp() override { AddDevice("/dev/lxq745/0"); }
    plat::sys::testing::CapturedDebugOutput debug{dir.File("debug.txt")};
    plat::sys::FakeClock clock;
    plat::sys::ScopedClock useClock{clock};
};

TEST_F(TableLock, ALoadWhileAnotherProgramHoldsItOffersNoReceiverWithinTheBoundAndNamesTheHolder) {
    const Holder holder;
    const auto started = clock.NowMs();
    Load();
    EXPECT_GE(clock.NowMs() - started, plat::sys::kLockWaitBound.count());
    EXPECT_LT(clock.NowMs() - started, 2 * plat::sys::kLockWaitBound.count());
    EXPECT_EQ(Lib().ListRadios(nullptr, 0, 42), 0);
    const std::string said = debug.Take();
    EXPECT_NE(said.find(std::string(kExclusionMutexName) + ".lock is held by process " + std::to_string(holder.Pid())),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("LXQ745API: the receiver table's lock stayed taken; no receiver is available"), std::string::npos) << said;
}

// A program stopped while it joins or leaves the table holds the table's presence file: a load
// then ends within the bound all the same, names that program, and offers no receiver.
TEST_F(TableLock, ALoadWhileAnotherProgramHoldsThePresenceFileEndsWithinTheBoundAndNamesTheHolder) {
    const Holder holder([] { (new plat::sys::LockFile(kMappingName))->LockExclusive(); }); // kept to the end
    const auto started = clock.NowMs();
    Load();
    EXPECT_GE(clock.NowMs() - started, plat::sys::kLockWaitBound.count());
    EXPECT_LT(clock.NowMs() - started, 2 * plat::sys::kLockWaitBound.count());
    EXPECT_EQ(Lib().ListRadios(nullptr, 0, 42), 0);
    EXPECT_EQ(Lib().OpenRadioDevice(1), 0);
    const std::string said = debug.Take();
    EXPECT_NE(said.find(std::string(kMappingName) + ".lock is held by process " + std::to_string(holder.Pid())),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("no receiver is available"), std::string::npos) << said;
}

// However many threads of a program wait for the table another program keeps, each waits no
// longer than the bound: the threads queued behind the first do not add its wait to theirs (5,
// 10 and 15 s before). In real seconds: on the fake clock, a thread held up by the machine between
// its own reading of the time and its call would find the time moved on by the others' waits.
TEST_F(TableLock, ThreeThreadsOpeningWhileAnotherProgramHoldsItEachReturnWithinTheBound) {
    Load();
    plat::sys::RealClock realClock;
    const plat::sys::ScopedClock useRealClock(realClock);
    const Holder holder;
    std::vector<std::future<std::int64_t>> waits;
    for (int t = 0; t < 3; ++t) {
        waits.push_back(std::async(std::launch::async, [&] {
            const auto started = realClock.NowMs();
            EXPECT_EQ(Lib().OpenRadioDevice(1), 0);
            return realClock.NowMs() - started;
        }));
    }
    for (auto& wait : waits) {
        const std::int64_t waited = wait.get();
        EXPECT_GE(waited, plat::sys::kLockWaitBound.count());
        EXPECT_LT(waited, plat::sys::kLockWaitBound.count() * 9 / 5) << "one wait added to another's";
    }
}

TEST_F(TableLock, AListWhileAnotherProgramHoldsItFailsWithinTheBoundAndTheNextOneListsAgain) {
    Load();
    ASSERT_EQ(Lib().ListRadios(nullptr, 0, 42), 1);
    debug.Take();
    {
        const Holder holder;
        const auto started = clock.NowMs();
        EXPECT_EQ(Lib().ListRadios(nullptr, 0, 42), 0);
        EXPECT_LT(clock.NowMs() - started, 2 * plat::sys::kLockWaitBound.count());
        EXPECT_NE(debug.Take().find("is held by process " + std::to_string(holder.Pid())), std::string::npos);
    }
    EXPECT_EQ(Lib().ListRadios(nullptr, 0, 42), 1);
}

// Each call that takes the table, made while another program holds it.
struct HeldTableCall {
    const char* name;
    bool openFirst;                             // the receiver is open in this program before
    std::function<std::int64_t(ReceiverApi&)> call;
    std::int64_t failure;                       // the export's own failure return
};

const HeldTableCall kHeldTableCalls[] = {
    {"list", false, [](ReceiverApi& api) { return api.Library().ListRadios(nullptr, 0, 42); }, 0},
    {"open", false, [](ReceiverApi& api) { return std::int64_t{api.Library().OpenRadioDevice(1)}; }, 0},
    {"open any", false, [](ReceiverApi& api) { return std::int64_t{api.Library().OpenRadioDevice(0)}; }, 0},
    {"open by serial", false, [](ReceiverApi& api) { return std::int64_t{api.Library().Open("SN000001")}; }, 0},
    {"open a demonstration receiver", false, [](ReceiverApi& api) { return std::int64_t{api.Library().Open(nullptr)}; }, 0},
    {"close", true, [](ReceiverApi& api) { return std::int64_t{api.Library().CloseRadioDevice(1)}; }, 0},
};

TEST_F(TableLock, EveryCallFailsWithinTheBoundNamingTheHolderAndTheTableIsWholeAfterwards) {
    Load();
    for (const HeldTableCall& row : kHeldTableCalls) {
        SCOPED_TRACE(row.name);
        if (row.openFirst) {
            ASSERT_EQ(Lib().OpenRadioDevice(1), 1);
        }
        debug.Take();
        {
            const Holder holder;
            const auto started = clock.NowMs();
            EXPECT_EQ(row.call(*api), row.failure);
            EXPECT_GE(clock.NowMs() - started, plat::sys::kLockWaitBound.count());
            EXPECT_LT(clock.NowMs() - started, 2 * plat::sys::kLockWaitBound.count());
            const std::string said = debug.Take();
            EXPECT_NE(said.find("is held by process " + std::to_string(holder.Pid())), std::string::npos) << said;
        }
        // What this program holds itself went at once: a closed receiver's device is let go.
        EXPECT_EQ(Lib().Lookup(1), nullptr);
        EXPECT_FALSE(Lib().Local(1).link);
        // The lock free again, the table is as if the call had run: the receiver is listed, free
        // and opens once.
        EXPECT_EQ(Lib().ListRadios(nullptr, 0, 42), 1);
        EXPECT_EQ(Read(Lib().Table().openCount[0]), 0);
        EXPECT_EQ(Lib().OpenRadioDevice(1), 1);
        EXPECT_EQ(Read(Lib().Table().openCount[0]), 1);
        EXPECT_EQ(Lib().CloseRadioDevice(1), 1);
        for (std::int32_t i = 2; i <= kRadioCount; ++i) {
            EXPECT_EQ(Read(Lib().Table().openCount[i - 1]), 0) << i;
        }
    }
}

// The lock taken by another program while an open asks the device (the table is let go then):
// the open fails within the bound instead of going on without the table, and the slot it held
// is free again once the lock is.
TEST_F(TableLock, AnOpenThatCannotTakeTheTableBackAfterAskingTheDeviceFailsAndGivesTheSlotBack) {
    Load();
    for (const bool bySerial : {false, true}) {
        SCOPED_TRACE(bySerial ? "by serial" : "by index");
        debug.Take();
        {
            std::optional<Holder> holder;
            provider->onOpen = [&](const std::string&) {
                if (!holder) holder.emplace();
            };
            const auto started = clock.NowMs();
            EXPECT_EQ(bySerial ? Lib().Open("SN000001") : Lib().OpenRadioDevice(1), 0);
            EXPECT_LT(clock.NowMs() - started, 2 * plat::sys::kLockWaitBound.count());
            provider->onOpen = nullptr;
            ASSERT_TRUE(holder);
            EXPECT_NE(debug.Take().find("is held by process " + std::to_string(holder->Pid())), std::string::npos);
        }
        EXPECT_EQ(Lib().Lookup(1), nullptr);
        EXPECT_FALSE(Lib().Local(1).link);
        EXPECT_EQ(Lib().ListRadios(nullptr, 0, 42), 1);
        EXPECT_EQ(Read(Lib().Table().openCount[0]), 0);
        EXPECT_EQ(Lib().OpenRadioDevice(1), 1);
        EXPECT_EQ(Lib().CloseRadioDevice(1), 1);
    }
}

TEST_F(TableLock, AnUnloadWhileAnotherProgramHoldsItEndsWithinTheBoundAndLetsGoOfItsReceivers) {
    Load();
    ASSERT_EQ(Lib().OpenRadioDevice(1), 1);
    ASSERT_NE(Lib().Open(nullptr), 0);
    debug.Take();
    const Holder holder;
    const auto started = clock.NowMs();
    api.reset();
    EXPECT_LT(clock.NowMs() - started, 2 * plat::sys::kLockWaitBound.count());
    const std::string said = debug.Take();
    EXPECT_NE(said.find("is held by process " + std::to_string(holder.Pid())), std::string::npos) << said;
    EXPECT_NE(said.find("this program's receivers are closed"), std::string::npos) << said;
}

// An unload that found the lock taken leaves this program's slots marked in the table, which
// another program (here the peer, which keeps the table) sees held for as long as this program
// runs. Loaded again in this program, the library takes them back: the receiver opens with its
// device, never as a slot without one.
TEST_F(TableLock, ALibraryLoadedAgainAfterAnUnloadThatFoundTheTableHeldTakesItsSlotsBack) {
    Load();
    const auto device = provider->devices.at("/dev/lxq745/0");
    Peer peer;
    ASSERT_EQ(peer.Ask("open -"), 2); // its own demonstration receiver keeps the table alive
    ASSERT_EQ(Lib().OpenRadioDevice(1), 1);
    ASSERT_EQ(Lib().Open(nullptr), 3);
    {
        const Holder holder;
        api.reset();
    }
    EXPECT_EQ(peer.Ask("opendev 1"), 0) << "still marked for this program";
    EXPECT_EQ(peer.Ask("open -"), 4);

    auto devices = std::make_unique<FakeProvider>();
    devices->devices["/dev/lxq745/0"] = device;
    devices->order = {"/dev/lxq745/0"};
    RadioLibrary::Options options;
    options.devices = std::move(devices);
    options.configPath = dir.File("LXQ745.INI");
    api = std::make_unique<ReceiverApi>(std::move(options));
    EXPECT_FALSE(Lib().InitialisedTable());
    ASSERT_EQ(Lib().OpenRadioDevice(1), 1);
    ASSERT_NE(Lib().Lookup(1), nullptr);
    EXPECT_TRUE(Lib().Local(1).link);
    EXPECT_EQ(Ctl().SetFrequency(1, 7'000'000), 1);
    EXPECT_EQ(Lib().Open(nullptr), 3) << "the demonstration receiver it held is free again";
    EXPECT_EQ(Read(Lib().Table().ownerProcess[1]), static_cast<std::uint32_t>(peer.Pid()));
    EXPECT_EQ(Read(Lib().Table().ownerProcess[3]), static_cast<std::uint32_t>(peer.Pid()));
}

// The load that builds the table marks its probe of the receivers; a mark kept by a stopped
// program holds it up no longer than the bound, named, and the receivers are probed all the same.
TEST_F(TableLock, ALoadThatBuildsTheTableWhileAnotherProgramKeepsTheProbeMarkProbesAfterTheBound) {
    const Holder holder(kProbeMutexName);
    const auto started = clock.NowMs();
    Load();
    EXPECT_TRUE(Lib().InitialisedTable());
    EXPECT_GE(clock.NowMs() - started, plat::sys::kLockWaitBound.count());
    EXPECT_LT(clock.NowMs() - started, 2 * plat::sys::kLockWaitBound.count());
    const std::string said = debug.Take();
    EXPECT_NE(said.find(std::string(kProbeMutexName) + ".lock is held by process " + std::to_string(holder.Pid())),
              std::string::npos)
        << said;
    EXPECT_EQ(Lib().ListRadios(nullptr, 0, 42), 1);
    EXPECT_EQ(Lib().Open("SN000001"), 1);
}

// A program whose load probes the receivers holds their slots and the probe's mark; one that was
// stopped there (or waits on a receiver that never answers) holds both for good. An open that
// finds the receiver held, or not yet in the table, waits for the probe no longer than its bound,
// names the mark's holder and fails; once that program is gone the receiver opens.
struct ProbeWaitCall {
    const char* name;
    bool inTable; // the receiver asked for is in the table
    std::function<std::int32_t(RadioLibrary&)> open;
};

const ProbeWaitCall kProbeWaitCalls[] = {
    {"open by serial", true, [](RadioLibrary& lib) { return lib.Open("SN000001"); }},
    {"open by a serial the probe has not read yet", false, [](RadioLibrary& lib) { return lib.Open("SN000002"); }},
    {"open", true, [](RadioLibrary& lib) { return lib.OpenRadioDevice(1); }},
    {"open any", true, [](RadioLibrary& lib) { return lib.OpenRadioDevice(0); }},
};

TEST_F(TableLock, AnOpenWaitsForAProbeThatNeverEndsNoLongerThanTheBoundAndNamesItsHolder) {
    Load();
    const auto bound = RadioLibrary::ProbeWaitBound().count();
    for (const ProbeWaitCall& row : kProbeWaitCalls) {
        SCOPED_TRACE(row.name);
        debug.Take();
        {
            const Holder holder(kProbeMutexName);
            {
                // What its probe holds besides the mark: the receiver's slot.
                auto lock = Lib().LockTable();
                ASSERT_TRUE(lock.Held());
                Lib().Table().openCount[0] = 1;
                Lib().Table().ownerProcess[0] = static_cast<std::uint32_t>(holder.Pid());
            }
            const auto started = clock.NowMs();
            EXPECT_EQ(row.open(Lib()), 0);
            EXPECT_GE(clock.NowMs() - started, bound);
            EXPECT_LT(clock.NowMs() - started, bound + plat::sys::kLockWaitBound.count());
            const std::string said = debug.Take();
            EXPECT_NE(said.find(std::string(kProbeMutexName) + ".lock is held by process " + std::to_string(holder.Pid())),
                      std::string::npos)
                << said;
            EXPECT_NE(said.find("the probe of the receivers by process " + std::to_string(holder.Pid()) + " (") , std::string::npos)
                << said;
            EXPECT_NE(said.find(" did not end within " + std::to_string(bound) + " ms"), std::string::npos)
                << said;
        }
        // That program gone, its slot is free again: the receiver opens at once, and a serial
        // that is not in the table is refused without waiting.
        const auto started = clock.NowMs();
        const std::int32_t opened = row.open(Lib());
        EXPECT_EQ(clock.NowMs() - started, 0);
        EXPECT_EQ(opened, row.inTable ? 1 : 0);
        if (opened != 0) {
            EXPECT_EQ(Lib().CloseRadioDevice(opened), 1);
        }
    }
}

} // namespace
} // namespace lxq::api::testing
