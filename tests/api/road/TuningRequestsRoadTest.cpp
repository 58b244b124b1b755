// What a tuning costs and what it leaves the audio thread, through the real driver host with a
// simulated receiver of each connection: every tuning export and every step of a pipelined scan
// sends one request, and the spectrum inversion the library keeps for the audio thread is the one
// the receiver's mixing has after every change of it, each change flipping it.

#include "api/DeviceControl.h"
#include "api/ReceiverApi.h"
#include "driver/host/BuiltInKinds.h"
#include "driver/host/Bus.h"
#include "driver/host/ChannelServer.h"
#include "driver/host/DeviceKinds.h"
#include "platform/sys/DeviceHandle.h"
#include "tests/platform/sys/ScopedChannelNamespace.h"
#include "tests/platform/sys/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace lxq::api::testing {
namespace {
namespace tuning_requests {

using namespace lxq::host;

class TuningOnTheHost : public ::testing::TestWithParam<const char*> {
protected:
    TuningOnTheHost() {
        RegisterBuiltInKinds(kinds);
        EXPECT_TRUE(server.Start());
    }
    ~TuningOnTheHost() override {
        truth.Close();
        api.reset();
        server.Stop();
        bus.RemoveAll();
    }
    void SetUp() override {
        std::string message;
        ASSERT_EQ(bus.Plug(GetParam(), "rx1", message), 0u) << message;
        RadioLibrary::Options options;
        options.configPath = dir.File("LXQ745.INI");
        api = std::make_unique<ReceiverApi>(std::move(options));
        index = api->Library().OpenRadioDevice(0);
        ASSERT_EQ(index, 1);
        ASSERT_EQ(Ctl().SetPower(index, 1), 1);
    }
    RadioControl& Ctl() { return api->Control(); }

    // The requests `call` sent from this thread.
    std::uint64_t Requests(const std::function<void()>& call) {
        const std::uint64_t before = RadioLibrary::RequestsOnThisThread();
        call();
        return RadioLibrary::RequestsOnThisThread() - before;
    }
    // Whether the receiver's mixing mirrors the spectrum, in its driver's own words (asked on a
    // second handle of this process, which holds the receiver).
    bool ReceiverMirrors() {
        if (!truth.IsOpen()) {
            EXPECT_EQ(truth.Open(bus.FindByBusId("rx1")->Path()), 0u);
        }
        LX_Q7_HWINFO info{};
        std::uint64_t bytes = 0;
        EXPECT_EQ(truth.Control(IOCTL_LXQ745_GET_HWINFO, nullptr, 0, &info, sizeof info, 0, &bytes), 0u);
        return MixingMirrors(info);
    }
    // What the library keeps for the audio thread, and what the audio thread does with it: a block
    // of a steady tone asked to be mirrored comes out changed only when the receiver does not
    // mirror already.
    void ExpectTheAudioThreadFollows(bool mirrors, const char* after) {
        SCOPED_TRACE(after);
        ASSERT_EQ(ReceiverMirrors(), mirrors) << "the step was meant to leave the mixing so";
        EXPECT_EQ(Ctl().KeptSpectrumInversion(index), std::optional<std::int32_t>(mirrors ? 1 : 0));
        std::vector<std::int16_t> x(176, 1'000), y = x;
        ASSERT_EQ(api->InvertSpectrum(index, y.data(), y.size(), 11'025.0f, 16, 1), 1);
        EXPECT_EQ(x != y, !mirrors);
    }

    plat::sys::test::ScopedChannelNamespace ns{"road-tuning"};
    plat::sys::testing::TempFolder dir;
    DeviceKinds kinds;
    Bus bus{[this](const std::string& kind, const std::string& id, std::string& error) {
        return kinds.Make(kind, id, error);
    }};
    ChannelServer server{bus};
    std::unique_ptr<ReceiverApi> api;
    std::int32_t index = 0;
    plat::sys::DeviceHandle truth;
};

TEST_P(TuningOnTheHost, EveryTuningExportAndEveryScanStepSendsOneRequest) {
    std::uint32_t hz = 144'000'000;
    for (const RadioControl::TuningExport& tuning : RadioControl::kTuningExports) {
        SCOPED_TRACE(tuning.name);
        // An asynchronous tuning and the wait for it are two calls, a request each.
        const std::uint64_t calls = std::strcmp(tuning.name, "Q7WaitFreqAsync") == 0 ? 2 : 1;
        for (int k = 0; k < 3; ++k) {
            hz += 25'000; // never the frequency cached, which a waiting tuning would skip
            bool tuned = false;
            EXPECT_EQ(Requests([&] { tuned = tuning.tune(Ctl(), index, hz); }), calls);
            EXPECT_TRUE(tuned);
        }
    }
    // The block scan's pipelined step: the next frequency queued, the level measured where the
    // last one tuned as it tunes there.
    ASSERT_EQ(Ctl().SetFreqPipelined(index, hz, 1, 20), 0);
    for (int k = 0; k < 5; ++k) {
        hz += 25'000;
        std::int32_t queued = -1, measured = -1;
        EXPECT_EQ(Requests([&] {
                      queued = Ctl().SetFreqPipelined(index, hz, 0, 20);
                      measured = Ctl().GetSSPipelined(index, nullptr, nullptr, nullptr, nullptr);
                  }),
                  1u);
        EXPECT_EQ(queued, 0);
        EXPECT_EQ(measured, 0);
    }
    EXPECT_EQ(Ctl().GetFrequency(index), hz);
}

TEST_P(TuningOnTheHost, TheAudioThreadsInversionIsTheReceiversAfterEveryChangeOfItsMixing) {
    // A second IF below the first LO's side mirrors; FM-wide has a second IF of its own, which does
    // not; every tuning in between must keep what the last change left, not what was kept before.
    ExpectTheAudioThreadFollows(false, "the open");
    const struct {
        const char* what;
        std::function<bool(RadioControl&, std::int32_t)> change;
        bool mirrors;
    } kSteps[] = {
        {"a second IF below", [](RadioControl& c, std::int32_t i) { return c.SetIf2Frequency(i, -12'000) == 1; }, true},
        {"a waiting tuning", [](RadioControl& c, std::int32_t i) { return c.SetFrequency(i, 145'500'000) == 1; }, true},
        {"FM-wide on", [](RadioControl& c, std::int32_t i) { return c.SetFmw(i, 1) == 1; }, false},
        {"a pipelined tuning", [](RadioControl& c, std::int32_t i) { return c.SetFreqPipelined(i, 94'200'000, 1, 20) == 0; }, false},
        {"FM-wide off", [](RadioControl& c, std::int32_t i) { return c.SetFmw(i, 0) == 1; }, true},
        {"a scan step",
         [](RadioControl& c, std::int32_t i) {
             return c.SetFreqPipelined(i, 146'000'000, 0, 20) == 0 &&
                    c.GetSSPipelined(i, nullptr, nullptr, nullptr, nullptr) == 0;
         },
         true},
        {"a second IF above", [](RadioControl& c, std::int32_t i) { return c.SetIf2Frequency(i, 12'000) == 1; }, false},
        {"an asynchronous tuning", [](RadioControl& c, std::int32_t i) { return c.SetFreqAsync(i, 146'500'000) == 1; }, false},
    };
    for (const auto& step : kSteps) {
        ASSERT_TRUE(step.change(Ctl(), index)) << step.what;
        ExpectTheAudioThreadFollows(step.mirrors, step.what);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, TuningOnTheHost, ::testing::Values("sim-serial", "sim-usb", "sim-pci"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

} // namespace tuning_requests
} // namespace
} // namespace lxq::api::testing
