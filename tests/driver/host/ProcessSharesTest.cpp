// Which program a process belongs to, for the shares of what it may hold in the host: a forked
// child (same executable) is of its parent's program, a started program (fork and exec) is its
// own, and a process the host cannot read is taken alone.

#include "driver/host/ProcessShares.h"

#include "tests/support/ChildProgram.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lxq::host::process_shares_test {
namespace {

TEST(ProcessShares, ForkedChildrenAreOfTheirProgramAndStartedProgramsOfTheirOwn) {
    const ProcessShares::Program self = ProcessShares::ProgramOf(getpid());
    ASSERT_NE(self.started, 0u) << "this process's start time is readable";

    const pid_t forked = fork();
    if (forked == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(forked, 0);
    const ProcessShares::Program ofForked = ProcessShares::ProgramOf(forked);
    kill(forked, SIGKILL);
    waitpid(forked, nullptr, 0);
    EXPECT_EQ(ofForked, self) << "a forked child runs its parent's executable";

    lxq_test::ChildSetup setup;
    setup.args = {"PATH:sleep", "30"};
    setup.output = false;
    lxq_test::ChildProgram started(std::move(setup));
    EXPECT_TRUE(lxq_test::Eventually([&] { return ProcessShares::ProgramOf(started.Pid()).first == started.Pid(); }))
        << "a started program is its own (once it runs its own executable)";

    EXPECT_EQ(ProcessShares::ProgramOf(0).first, 0) << "a process the host cannot see stays alone";

    ProcessShares shares;
    const auto mine = shares.For(getpid());
    EXPECT_EQ(shares.For(getpid()), mine) << "one share for the program";
    EXPECT_NE(shares.For(-1), shares.For(-2)) << "callers the host cannot see are their connections";
    EXPECT_EQ(mine->program, self.first);
}

} // namespace
} // namespace lxq::host::process_shares_test
