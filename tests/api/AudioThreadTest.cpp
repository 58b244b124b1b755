// The audio thread's spectrum inversion, called for every block, asks the receiver nothing and
// never waits for a request under way: it answers from the receiver's state that the threads
// which change the receiver keep current.

#include "tests/api/ApiFixture.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace lxq::api::testing {
namespace {

constexpr float kRate = 11'025.0f;
constexpr int kBlocks = 500;
constexpr std::size_t kBlock = 176; // 16 ms

class AudioThread : public OneReceiverFixture {
protected:
    void SetUp() override {
        OneReceiverFixture::SetUp();
        Load();
        index = Lib().OpenRadioDevice(0);
        ASSERT_EQ(index, 1);
    }
    // kBlocks per-block calls with the inversion on, on a thread of their own as the audio
    // thread: the requests that thread sent.
    std::uint64_t AudioBlocks() {
        return std::async(std::launch::async, [&] {
                   const std::uint64_t before = RadioLibrary::RequestsOnThisThread();
                   std::vector<std::int16_t> x(kBlock, 1'000);
                   for (int b = 0; b < kBlocks; ++b)
                       EXPECT_EQ(api->InvertSpectrum(index, x.data(), x.size(), kRate, 16, 1), 1);
                   return RadioLibrary::RequestsOnThisThread() - before;
               })
            .get();
    }
    // Whether a block of a steady tone comes out changed (mirrored) with the inversion asked for.
    bool Mirrors() {
        std::vector<std::int16_t> x(kBlock, 1'000), y = x;
        EXPECT_EQ(api->InvertSpectrum(index, y.data(), y.size(), kRate, 16, 1), 1);
        return x != y;
    }
    std::int32_t index = 0;
};

TEST_F(AudioThread, BlocksSendNoRequestWhileAnotherThreadTunes) {
    std::atomic<bool> done{false};
    std::atomic<int> tunings{0};
    std::thread tuner([&] {
        for (int k = 0; !done.load(); ++k) {
            Ctl().SetFrequency(index, k % 2 ? 14'000'000 : 7'000'000);
            ++tunings;
        }
    });
    while (tunings.load() < 10) std::this_thread::yield(); // the tuning is under way
    EXPECT_EQ(AudioBlocks(), 0u);
    done = true;
    tuner.join();
}

TEST_F(AudioThread, BlocksNeverWaitForARequestThatHoldsTheReceiver) {
    std::unique_lock busy(Lib().Local(index).deviceLock); // as a request under way holds it
    auto blocks = std::async(std::launch::async, [&] { return AudioBlocks(); });
    const bool ended = blocks.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    busy.unlock();
    EXPECT_TRUE(ended) << "the audio thread waited for the device lock";
    EXPECT_EQ(blocks.get(), 0u);
}

TEST_F(AudioThread, TheInversionFollowsTheReceiverAsTheTuningThreadLeftIt) {
    // Each tuning's answer says how the receiver's mixing now stands; the blocks after it follow.
    // A host that answers no mixing word (an earlier release) is asked after the tuning instead.
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "the tuning's answer says" : "asked after the tuning");
        device->answersMixing = answered;
        for (const std::uint8_t mirroring : {0, 1, 0}) {
            device->lo1Flags = mirroring;
            device->log.clear();
            const std::uint32_t hz = (mirroring ? 14'000'000 : 7'000'000) + (answered ? 0 : 5'000); // never unchanged
            ASSERT_EQ(Ctl().SetFrequency(index, hz), 1);
            EXPECT_EQ(device->Count(IOCTL_LXQ745_GET_HWINFO), answered ? 0u : 1u);
            // The receiver mirrors already: asked to invert, the library leaves the audio as it is.
            EXPECT_EQ(Mirrors(), mirroring == 0) << int(mirroring);
        }
    }
}

} // namespace
} // namespace lxq::api::testing
