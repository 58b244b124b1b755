// A program that opens a receiver while the computer sleeps, through the library and the real
// driver host in-process with simulated receivers: it hears at once that the receiver cannot be
// opened, instead of being let in and then held on its first request until the wake (a second
// program reopening as the panel's next sleep began stopped for the whole sleep); after the wake
// it opens the same receiver and tunes it.

#include "api/ReceiverApi.h"
#include "driver/host/BuiltInKinds.h"
#include "driver/host/Bus.h"
#include "driver/host/ChannelServer.h"
#include "driver/host/DeviceKinds.h"
#include "driver/sim/SimRegistry.h"
#include "platform/sys/ChannelSocket.h"
#include "platform/sys/DeviceHandle.h"
#include "tests/platform/sys/ScopedChannelNamespace.h"
#include "tests/platform/sys/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>

namespace lxq::api::testing {
namespace {

using namespace lxq::host;

// Longer than any wait below: an open let in while the receiver sleeps is held, not timed out.
constexpr std::chrono::milliseconds kLongRequestTimeout{120'000};
// How long the test gives an open that should fail at once before it takes the open as held.
constexpr std::chrono::seconds kHeldAfter{20};

class SleepingReceiver : public ::testing::Test {
protected:
    SleepingReceiver() {
        RegisterBuiltInKinds(kinds);
        EXPECT_TRUE(server.Start());
        plat::sys::SetRequestTimeout(kLongRequestTimeout);
    }
    ~SleepingReceiver() override {
        plat::sys::SetRequestTimeout(usualTimeout);
        api.reset();
        server.Stop();
        bus.RemoveAll();
    }

    const std::chrono::milliseconds usualTimeout = plat::sys::RequestTimeout();
    plat::sys::test::ScopedChannelNamespace ns{"road-sleep"};
    plat::sys::testing::TempFolder dir;
    DeviceKinds kinds;
    Bus bus{[this](const std::string& kind, const std::string& id, std::string& error) {
        return kinds.Make(kind, id, error);
    }};
    ChannelServer server{bus};
    std::unique_ptr<ReceiverApi> api;
};

TEST_F(SleepingReceiver, AnOpenWhileTheComputerSleepsFailsAtOnceAndTheReceiverOpensAfterTheWake) {
    const struct {
        const char* kind;
        const char* busId;
        const char* serial;
    } receivers[] = {{"sim-usb", "usb0", "SIMU0001"}, {"sim-serial", "serial1", "SIMS0001"}};
    for (const auto& r : receivers) {
        std::string message;
        ASSERT_EQ(bus.Plug(r.kind, r.busId, message), 0u) << message;
    }
    RadioLibrary::Options options;
    options.configPath = dir.File("LXQ745.INI");
    api = std::make_unique<ReceiverApi>(std::move(options));  // probes both while awake
    RadioLibrary& lib = api->Library();
    RadioControl& control = api->Control();

    ASSERT_EQ(bus.Sleep(), kStatusSuccess);
    for (const auto& r : receivers) {
        SCOPED_TRACE(r.serial);
        auto open = std::async(std::launch::async, [&] { return lib.Open(r.serial); });
        const bool answered = open.wait_for(kHeldAfter) == std::future_status::ready;
        if (!answered) bus.Wake();  // lets the held open go, so that the test ends
        ASSERT_TRUE(answered) << "the open was let in and its requests held until the wake";
        EXPECT_EQ(open.get(), 0);
        plat::sys::DeviceHandle handle;
        EXPECT_EQ(handle.Open(bus.FindByBusId(r.busId)->Path()), kStatusDeviceNotReady) << "the host says why";
        const std::string state = bus.Describe();
        EXPECT_NE(state.find(std::string(r.busId) + " asleep open=0 held=0"), std::string::npos) << state;
    }

    ASSERT_EQ(bus.Wake(), kStatusSuccess);
    for (const auto& r : receivers) {
        SCOPED_TRACE(r.serial);
        const std::int32_t index = lib.Open(r.serial);
        ASSERT_GT(index, 0);
        EXPECT_EQ(control.SetPower(index, 1), 1);
        EXPECT_EQ(control.SetFrequency(index, 145'500'000), 1);
        const auto simulated = sim::SimRegistry::Find(r.busId);
        ASSERT_TRUE(simulated.receiver);
        EXPECT_TRUE(simulated.receiver->IsTunedTo(145'500'000));
        EXPECT_EQ(lib.CloseRadioDevice(index), 1);
    }
}

// A program started while the computer sleeps finds the receivers unanswering: it lists none (and
// says why), never the demonstration receiver once for each; after the wake its next listing
// asks them again and shows each as itself, and opens it by its serial number.
TEST_F(SleepingReceiver, AListingWhileTheComputerSleepsShowsNoReceiverAndTheReceiversAfterTheWake) {
    const struct {
        const char* kind;
        const char* busId;
        const char* serial;
    } receivers[] = {{"sim-usb", "usb0", "SIMU0001"}, {"sim-serial", "serial1", "SIMS0001"}, {"sim-pci", "pci2", "SIMP0001"}};
    for (const auto& r : receivers) {
        std::string message;
        ASSERT_EQ(bus.Plug(r.kind, r.busId, message), 0u) << message;
    }
    ASSERT_EQ(bus.Sleep(), kStatusSuccess);
    RadioLibrary::Options options;
    options.configPath = dir.File("LXQ745.INI");
    api = std::make_unique<ReceiverApi>(std::move(options)); // builds the table while they sleep
    RadioLibrary& lib = api->Library();
    RADIO_INFO infos[16] = {};
    EXPECT_EQ(lib.ListRadios(infos, sizeof infos, sizeof(RADIO_INFO)), 0) << "no receiver it knows nothing of";
    EXPECT_EQ(lib.Open("**DEMO**"), 0);

    ASSERT_EQ(bus.Wake(), kStatusSuccess);
    ASSERT_EQ(lib.ListRadios(infos, sizeof infos, sizeof(RADIO_INFO)), 3);
    for (const auto& r : receivers) {
        SCOPED_TRACE(r.serial);
        bool listed = false;
        for (const RADIO_INFO& info : infos) listed = listed || std::string(info.serial, strnlen(info.serial, 8)) == r.serial;
        EXPECT_TRUE(listed);
        const std::int32_t index = lib.Open(r.serial);
        EXPECT_GT(index, 0);
        EXPECT_EQ(lib.CloseRadioDevice(index), 1);
    }
}

} // namespace
} // namespace lxq::api::testing
