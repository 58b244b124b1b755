// lxq745simcal as a user runs it: under a file-size limit below the file (`ulimit -f`, as a shell
// sets it) it refuses the save and says why, leaving an earlier file as it was, instead of dying
// of the limit's signal with the file half written.
#include "tests/support/ChildProgram.h"
#include "tests/platform/sys/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

TEST(CalibrationProgram, UnderAFileSizeLimitTheSaveIsRefusedAndTheEarlierFileKept) {
    plat::sys::testing::TempFolder folder;
    const std::string file = folder.File("sim.cal");
    std::ofstream(file) << "earlier\n";
    lxq_test::ChildSetup setup;
    setup.args = {"lxq745simcal", file};
    setup.output = false;
    setup.errors = true;
    setup.fileSizeLimit = 1024;
    lxq_test::ChildProgram program(std::move(setup));
    const std::string said = lxq_test::ReadAll(program.Errors());
    const int status = program.WaitStatus();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(said.find("lxq745simcal: " + file + ": File too large"), std::string::npos) << said;
    std::stringstream kept;
    kept << std::ifstream(file).rdbuf();
    EXPECT_EQ(kept.str(), "earlier\n");
}

} // namespace
