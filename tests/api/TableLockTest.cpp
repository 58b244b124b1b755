// The receiver table's lock kept by another program of the user (stopped, or stuck while holding
// it): a program that loads the library, lists, opens or closes the receivers or unloads the
// library waits for it no longer than the bound, fails clearly, and its debug output names the
// lock and the process holding it. What it holds itself is let go all the same, and the table is
// whole again once the lock is free.

#include "api/RadioLibrary.h"
#include "platform/sys/Clock.h"
#include "platform/sys/NamedMutex.h"
#include "tests/api/ApiFixture.h"
#include "tests/platform/sys/SaveTargets.h"

#include <csignal>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace lxq::api::testing {
namespace {

// Another process that takes the table's lock and keeps it until killed.
class Holder {
public:
    Holder() {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            auto* held = new plat::sys::NamedMutex(kExclusionMutexName);  // kept to the end
            held->Lock();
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

} // namespace
} // namespace lxq::api::testing
