// The receiver table's lock kept by another program of the user (stopped, or stuck while holding
// it): a program that loads the library, or lists the receivers, waits for it no longer than the
// bound, fails clearly, and its debug output names the lock and the process holding it.

#include "api/RadioLibrary.h"
#include "platform/sys/Clock.h"
#include "platform/sys/NamedMutex.h"
#include "tests/api/ApiFixture.h"
#include "tests/platform/sys/SaveTargets.h"

#include <csignal>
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

} // namespace
} // namespace lxq::api::testing
