// A program that forks without exec, against the real driver host with simulated receivers: the
// child holds none of its parent's receivers (its calls on them fail, its end closes nothing of
// the parent's, whether it exits or is killed), a receiver it opens is noted as its own and free
// once it is gone; and a program that opens a receiver and then daemonizes (the parent exits)
// has a child that holds no receiver and opens one of its own.

#include "driver/host/BuiltInKinds.h"
#include "driver/host/Bus.h"
#include "driver/host/ChannelServer.h"
#include "driver/host/DeviceKinds.h"
#include "driver/sim/SimRegistry.h"
#include "tests/api/PeerProcess.h"
#include "tests/platform/sys/ScopedChannelNamespace.h"

#include <gtest/gtest.h>

#include <string>

namespace lxq::api::testing {
namespace {

using namespace lxq::host;

class ForkedProgram : public ::testing::Test {
protected:
    ForkedProgram() {
        RegisterBuiltInKinds(kinds);
        EXPECT_TRUE(server.Start());
        for (const char* busId : {"rx1", "rx2"}) {
            std::string message;
            EXPECT_EQ(bus.Plug("sim-usb", busId, message), 0u) << message;
        }
    }
    ~ForkedProgram() override {
        server.Stop();
        bus.RemoveAll();
    }
    static bool TunedTo(const char* busId, std::uint32_t hz) { return sim::SimRegistry::Find(busId).receiver->IsTunedTo(hz); }

    plat::sys::test::ScopedChannelNamespace ns{"road-fork"};
    DeviceKinds kinds;
    Bus bus{[this](const std::string& kind, const std::string& id, std::string& error) {
        return kinds.Make(kind, id, error);
    }};
    ChannelServer server{bus};
};

TEST_F(ForkedProgram, AChildHoldsNoneOfItsParentsReceiversAndItsEndClosesNoneOfThem) {
    for (const char* end : {"exit", "kill"}) {
        SCOPED_TRACE(end);
        Peer parent;
        const long long mine = parent.Ask("open SIMU0001");
        ASSERT_GT(mine, 0);
        ASSERT_EQ(parent.Ask("set SetPower " + std::to_string(mine) + " 1"), 1);
        ASSERT_EQ(parent.Ask("setfreq " + std::to_string(mine) + " 8000000"), 1);
        // The child's calls on the parent's receiver fail, and it opens the other one as its own.
        const long long childs = parent.Ask("fork " + std::to_string(mine) + " " + end);
        EXPECT_GT(childs, 0) << "what went wrong in the child: " << -1 - childs;
        EXPECT_TRUE(TunedTo("rx1", 8'000'000)) << "the child's tuning reached the parent's receiver";
        // The child gone, the parent's receiver still works and is still the parent's.
        EXPECT_EQ(parent.Ask("setfreq " + std::to_string(mine) + " 8500000"), 1);
        EXPECT_TRUE(TunedTo("rx1", 8'500'000));
        Peer other;
        EXPECT_EQ(other.Ask("opendev " + std::to_string(mine)), 0) << "the child's end gave the parent's receiver away";
        // What the child opened is free once it is gone.
        if (childs > 0) {
            EXPECT_EQ(other.Ask("opendev " + std::to_string(childs)), childs);
            EXPECT_EQ(other.Ask("setfreq " + std::to_string(childs) + " 9500000"), 1);
        }
        other.Quit();
        parent.Quit();
    }
}

// A daemon's start: the parent exits as soon as it has forked, and its end closes its receiver as
// any program's does. The child, which goes on, holds none; it opens a receiver itself (which is
// what the README tells a program to do after daemonizing) and tunes it.
TEST_F(ForkedProgram, ADaemonizedChildHoldsNoReceiverAndOpensItsOwn) {
    Peer program;
    const long long before = program.Ask("open SIMU0001");
    ASSERT_GT(before, 0);
    const long long daemon = program.Ask("daemonize");
    ASSERT_GT(daemon, 0);
    EXPECT_NE(daemon, program.Pid());
    program.WaitForEnd(); // the parent's end, which closes its receiver
    EXPECT_EQ(program.Ask("connected " + std::to_string(before)), 0) << "the daemon takes its parent's receiver for its own";
    EXPECT_EQ(program.Ask("setfreq " + std::to_string(before) + " 8000000"), 0) << "the parent's receiver in the daemon";
    const long long own = program.Ask("open SIMU0001");
    ASSERT_GT(own, 0) << "the receiver its parent's end let go";
    EXPECT_EQ(program.Ask("set SetPower " + std::to_string(own) + " 1"), 1);
    EXPECT_EQ(program.Ask("setfreq " + std::to_string(own) + " 9000000"), 1);
    EXPECT_TRUE(TunedTo("rx1", 9'000'000));
    program.Ask("quit");
}

} // namespace
} // namespace lxq::api::testing
