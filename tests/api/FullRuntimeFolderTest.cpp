// A program whose runtime folder has no room for the receiver table: the library refuses the
// table with the reason and every export answers "no receiver"; the program goes on, no signal
// ends it. Tried with the process's file-size limit below the table, and, where the machine lets
// a test make a user namespace of its own, on a real file system that is full.

#include "tests/platform/sys/TempFolder.h"
#include "tests/support/ChildProgram.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace lxq::api::testing {
namespace {

struct Outcome {
    std::string answer; // to "list"
    int status = 0;
    std::string errors;
};

// Runs the peer program under `shell` (a script ending in "exec <peer>"), asks it to list the
// receivers and to quit.
Outcome ListUnder(const std::string& shell, const std::string& runtime) {
    lxq_test::ChildSetup setup;
    setup.args = {"PATH:sh", "-c", shell, "sh", LXQ_PEER_PROGRAM};
    setup.environment = {"XDG_RUNTIME_DIR=" + runtime, "LXQ745_NS=full-runtime", "LXQ745_DEBUG_OUTPUT"};
    setup.input = true;
    setup.errors = true;
    lxq_test::ChildProgram child(setup);
    const std::string commands = "list\nquit\n";
    EXPECT_EQ(write(child.Input(), commands.data(), commands.size()), static_cast<ssize_t>(commands.size()));
    child.CloseInput();
    Outcome o;
    const std::string ready = child.OutputLine();
    o.answer = ready == "ready" ? child.OutputLine() : ready;
    o.errors = lxq_test::ReadAll(child.Errors());
    o.status = child.WaitStatus();
    return o;
}

void ExpectRefusedWithoutASignal(const Outcome& o, const std::string& reason) {
    EXPECT_FALSE(WIFSIGNALED(o.status)) << "ended by signal " << WTERMSIG(o.status) << "; stderr: " << o.errors;
    EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0) << o.errors;
    EXPECT_EQ(o.answer, "0") << "no receiver is listed";
    EXPECT_NE(o.errors.find(reason), std::string::npos) << "the reason is told: " << o.errors;
}

TEST(FullRuntimeFolder, AFileSizeLimitBelowTheTableRefusesItWithTheReason) {
    plat::sys::testing::TempFolder runtime;
    ASSERT_EQ(chmod(runtime.Path().c_str(), 0700), 0);
    // 8 KiB: less than the table's 14,885 bytes.
    ExpectRefusedWithoutASignal(ListUnder("ulimit -f 8 && exec \"$1\"", runtime.Path()), "file size limit");
}

TEST(FullRuntimeFolder, AFullFileSystemRefusesTheTableWithTheReason) {
    if (std::system("unshare -Urm true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "this machine lets no test make a user and mount namespace for a small file system";
    plat::sys::testing::TempFolder mountPoint;
    // 4 KiB of room: the table's file can be made, and sized in name, but not given its bytes.
    const std::string shell = "exec unshare -Urm sh -c 'mount -t tmpfs -o size=4k,mode=0700 lxqfull \"$XDG_RUNTIME_DIR\" && "
                              "exec \"$0\"' \"$1\"";
    ExpectRefusedWithoutASignal(ListUnder(shell, mountPoint.Path()), "No space left on device");
}

} // namespace
} // namespace lxq::api::testing
