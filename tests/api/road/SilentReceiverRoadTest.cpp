// Programs beside a receiver that does not answer, against the real driver host with simulated
// receivers, as users meet it: a serial receiver on a line nobody answers, or a receiver held
// outside the library. Each listing asks such a receiver again; meanwhile the receivers that
// answer stay free for the other programs: two programs started together each open one, and a
// program listing in a loop hides none from a program that lists and opens by serial number.

#include "api/ReceiverApi.h"
#include "driver/host/BuiltInKinds.h"
#include "driver/host/Bus.h"
#include "driver/host/ChannelServer.h"
#include "driver/host/DeviceKinds.h"
#include "platform/sys/DeviceHandle.h"
#include "tests/api/PeersStartedTogether.h"
#include "tests/platform/sys/ScopedChannelNamespace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <tuple>

namespace lxq::api::testing {
namespace {

using namespace lxq::host;

class BesideASilentReceiver : public ::testing::Test {
public:
    BesideASilentReceiver() {
        RegisterBuiltInKinds(kinds);
        EXPECT_TRUE(server.Start());
    }
    ~BesideASilentReceiver() override {
        held.reset();
        server.Stop();
        bus.RemoveAll();
        if (line >= 0) close(line);
    }
    void Plug(const std::string& kind, const std::string& busId) {
        std::string message;
        ASSERT_EQ(bus.Plug(kind, busId, message), 0u) << message;
    }

    plat::sys::test::ScopedChannelNamespace ns{"road-silent"};
    DeviceKinds kinds;
    Bus bus{[this](const std::string& kind, const std::string& id, std::string& error) {
        return kinds.Make(kind, id, error);
    }};
    ChannelServer server{bus};
    int line = -1;                                // the serial line nobody answers on
    std::unique_ptr<plat::sys::DeviceHandle> held; // the receiver held outside the library
};

// The receivers that do not answer, each plugged first, so that a load's probe asks it before
// the receivers that answer.
struct Silence {
    const char* name;
    std::function<void(BesideASilentReceiver&)> plug;
};

const Silence kSilences[] = {
    {"a serial receiver on a line nobody answers",
     [](BesideASilentReceiver& t) {
         t.line = posix_openpt(O_RDWR | O_NOCTTY);
         ASSERT_GE(t.line, 0);
         ASSERT_EQ(grantpt(t.line), 0);
         ASSERT_EQ(unlockpt(t.line), 0);
         std::string name = ptsname(t.line); // "/dev/pts/N" plugs as "pts.N"
         t.Plug("serial", "pts." + name.substr(name.rfind('/') + 1));
     }},
    {"a receiver held outside the library",
     [](BesideASilentReceiver& t) {
         t.Plug("sim-pci", "held");
         t.held = std::make_unique<plat::sys::DeviceHandle>();
         ASSERT_EQ(t.held->Open(t.bus.FindByBusId("held")->Path()), 0u);
     }},
};

// Each silence with each way of opening: as a front panel given a serial number starts (it lists,
// and opens the receiver when the list shows it), and as a program that opens by serial number at
// once. Twenty pairs of programs each, in four tests of five (a pair takes seconds on a loaded
// machine).
class StartedTogether : public BesideASilentReceiver,
                        public ::testing::WithParamInterface<std::tuple<std::size_t, const char*, int>> {};

TEST_P(StartedTogether, TwoProgramsStartedTogetherEachOpenAReceiver) {
    const auto [silence, verb, quarter] = GetParam();
    kSilences[silence].plug(*this);
    Plug("sim-usb", "rx1");
    Plug("sim-serial", "rx2");
    EXPECT_EQ(BothOpenTheirOwn(verb, 5), 5);
}

INSTANTIATE_TEST_SUITE_P(EverySilence, StartedTogether,
                         ::testing::Combine(::testing::Range<std::size_t>(0, std::size(kSilences)),
                                            ::testing::Values("listopen", "open"), ::testing::Range(0, 4)));

TEST_F(BesideASilentReceiver, AProgramListingInALoopHidesNoReceiverFromAnother) {
    for (const Silence& silence : kSilences) {
        SCOPED_TRACE(silence.name);
        silence.plug(*this);
        Plug("sim-usb", "rx1");
        Plug("sim-serial", "rx2");
        Peer lister;
        ASSERT_EQ(lister.Ask("listloop"), 1);
        Peer user;
        int opened = 0;
        for (int round = 0; round < 20; ++round) {
            const long long index = user.Ask("listopen SIMU0001");
            EXPECT_GT(index, 0) << "round " << round;
            if (index > 0) {
                ++opened;
                EXPECT_EQ(user.Ask("close " + std::to_string(index)), 1);
            }
        }
        EXPECT_EQ(opened, 20);
        EXPECT_GT(lister.Ask("stoplist"), 0);
        user.Quit();
        lister.Quit();
        bus.RemoveAll();
    }
}

} // namespace
} // namespace lxq::api::testing
