// What one program may hold in the host, through the real host (a child process) and the API
// library: programs that pile up requests on receivers that do not answer (suspended ones hold
// every request), one of them forking children, while another program wants the healthy receiver
// and a third program's request waits on its own sleeping receiver.

#include "driver/host/BusControlClient.h"
#include "driver/host/ChannelServer.h"
#include "platform/sys/DeviceChannel.h"

#include "tests/driver/host/ChildHost.h"
#include "tests/platform/sys/ScopedChannelNamespace.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace lxq::host::shares_road {
namespace {

using host::test::ChildHost;
namespace test = host::test;

std::string Command(const std::string& line) {
    std::string reply;
    EXPECT_TRUE(IsSuccess(BusControlClient::Send(line, reply))) << line << ": " << reply;
    return reply;
}

// The host's list, one line a receiver: "<number> <id> <state> open=<n> held=<n> <path>".
struct Listed {
    std::string path;
    int held = 0;
};
std::map<std::string, Listed> List() {
    std::map<std::string, Listed> devices;
    std::istringstream lines(Command("list"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string number, id, word;
        Listed device;
        words >> number >> id;
        while (words >> word) {
            if (word.rfind("held=", 0) == 0) device.held = std::stoi(word.substr(5));
            device.path = word;
        }
        devices[id] = device;
    }
    return devices;
}

// Programs of lxq745_hold_probe; each child of theirs holds what the host lets it on its own
// suspended receiver, on `connections` connections of kMaxOutstandingPerConnection requests
// (children of one program, double-forked or not, are processes of their own to the host).
struct HoldingCase {
    const char* name;
    int programs;
    int childrenEach;
    const char* connections;  // "new" or "inherited" (opened by the program before it forked)
};
constexpr int kConnectionsEach = 20;  // more than a receiver's share, in one child
constexpr HoldingCase kHoldingCases[] = {
    {"one program forking four children", 1, 4, "new"},
    {"one program forking four children on connections it opened", 1, 4, "inherited"},
    {"four programs, a forked child each", 4, 1, "new"},
};

class HostShares : public ::testing::TestWithParam<HoldingCase> {};

// Each child holds no more than its receiver's share, whichever connections it asks on and
// whichever program it is of. Either way another program opens the healthy receiver and tunes it,
// a third program's requests on its own sleeping receiver are held as ever, and the host logs whom
// it refused.
TEST_P(HostShares, ReceiversThatDoNotAnswerLeaveAnotherProgramTheHealthyOne) {
    const HoldingCase& holding = GetParam();
    const std::string library = test::ProgramFolder() + "/liblxq745api.so";
    if (access(library.c_str(), R_OK) != 0) GTEST_SKIP() << "no API library";
    plat::sys::test::ScopedChannelNamespace ns{"shares"};
    const int children = holding.programs * holding.childrenEach;
    // The healthy receiver first: the first free one the other program finds.
    std::vector<std::string> args{"lxq745d", "--device", "sim-serial:healthy"};
    for (int c = 0; c < children; ++c) args.insert(args.end(), {"--device", "test:rx" + std::to_string(c)});
    args.insert(args.end(), {"--device", "test:third"});
    ChildHost host(args);
    auto devices = List();
    ASSERT_EQ(devices.size(), static_cast<std::size_t>(children + 2)) << Command("list");

    std::vector<std::unique_ptr<lxq_test::ChildProgram>> programs;
    for (int p = 0, c = 0; p < holding.programs; ++p) {
        lxq_test::ChildSetup setup;
        setup.args = {"lxq745_hold_probe", holding.connections, std::to_string(kConnectionsEach)};
        for (int k = 0; k < holding.childrenEach; ++k, ++c) setup.args.push_back(devices["rx" + std::to_string(c)].path);
        setup.input = true;
        programs.push_back(std::make_unique<lxq_test::ChildProgram>(std::move(setup)));
    }
    for (auto& program : programs)
        for (int k = 0; k < holding.childrenEach; ++k)
            ASSERT_NE(program->OutputLine().find(" opened"), std::string::npos);
    for (int c = 0; c < children; ++c) Command("suspend rx" + std::to_string(c));
    const std::string go(static_cast<std::size_t>(holding.childrenEach), 'g');
    for (auto& program : programs) ASSERT_EQ(write(program->Input(), go.data(), go.size()), static_cast<ssize_t>(go.size()));
    int refused = 0;
    std::vector<std::string> refusedPids;
    for (auto& program : programs)
        for (int k = 0; k < holding.childrenEach; ++k) {
            std::istringstream line(program->OutputLine());
            std::string pid, word;
            int count = -1;
            line >> pid >> word >> count;
            ASSERT_EQ(word, "refused") << line.str();
            refused += count;
            if (count > 0) refusedPids.push_back(pid);
        }

    constexpr int kShare = static_cast<int>(ChannelServer::kMaxOutstandingPerReceiver);
    const int expectedHeld = std::min(children * kShare, static_cast<int>(ChannelServer::kMaxOutstanding));
    const int sent = children * kConnectionsEach * static_cast<int>(ChannelServer::kMaxOutstandingPerConnection);
    int held = 0;
    for (const auto& [id, device] : List()) held += device.held;
    EXPECT_EQ(held, expectedHeld) << Command("list");
    EXPECT_EQ(refused, sent - expectedHeld);

    const auto tuned = test::RunToEnd({"lxq745_tune_probe", library, "145500000"});
    EXPECT_EQ(tuned.out, "1 145500000\n") << "status " << tuned.status << ": " << tuned.err;
    EXPECT_EQ(List()["healthy"].held, 0);

    // A third program on its own receiver, asleep too: its requests wait for the receiver.
    lxq_test::ChildSetup third;
    third.args = {"lxq745_hold_probe", "new", "1", devices["third"].path};
    third.input = true;
    lxq_test::ChildProgram thirdProgram(std::move(third));
    ASSERT_NE(thirdProgram.OutputLine().find(" opened"), std::string::npos);
    Command("suspend third");
    ASSERT_EQ(write(thirdProgram.Input(), "g", 1), 1);
    EXPECT_NE(thirdProgram.OutputLine().find(" refused 0"), std::string::npos) << Command("list");
    EXPECT_EQ(List()["third"].held, static_cast<int>(ChannelServer::kMaxOutstandingPerConnection));
    thirdProgram.CloseInput();
    EXPECT_EQ(thirdProgram.Wait(), 0);

    std::vector<pid_t> programPids;
    for (auto& program : programs) programPids.push_back(program->Pid());
    for (auto& program : programs) program->CloseInput();
    for (auto& program : programs) EXPECT_EQ(program->Wait(), 0);
    ASSERT_TRUE(host.Stop());
    const std::string log = host.Log();
    ASSERT_FALSE(refusedPids.empty());
    // A connection is of the process that made it: an inherited one names the program itself.
    for (const pid_t pid : programPids) refusedPids.push_back(std::to_string(pid));
    bool named = false;
    for (const auto& pid : refusedPids) named = named || log.find("refused a request of process " + pid) != std::string::npos;
    EXPECT_TRUE(named) << log;
    EXPECT_NE(log.find("too many outstanding"), std::string::npos) << log;

}

INSTANTIATE_TEST_SUITE_P(Holders, HostShares, ::testing::ValuesIn(kHoldingCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

} // namespace
} // namespace lxq::host::shares_road
