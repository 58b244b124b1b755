// A real receiver behind the fake device: the probe at load, the opening sequence, caching only
// on success, failed measurements, EEPROM write bounds.

#include "platform/sys/MessageBox.h"
#include "tests/api/ApiFixture.h"

#include <cstring>
#include <fstream>
#include <future>
#include <thread>

namespace lxq::api::testing {
namespace {

// Adds to the one-receiver fixture a helper that opens the receiver by the serial number the
// fake's EEPROM carries (SN000001) and expects it in slot 1, the slot the probe at load gave it.
class RealReceiver : public OneReceiverFixture {
protected:
    int OpenIt() {
        const int i = Lib().Open("SN000001");
        EXPECT_EQ(i, 1);
        return i;
    }
};

// The frequency is set before Load() so that the value found in the slot can only have come from
// the probe's GET_FREQUENCY. After the probe the device is closed again, and slot 2 is a simulated
// receiver.
TEST_F(RealReceiver, ProbeAtLoadFillsTheSlotAndTheListShowsIt) {
    device->frequency = 7'050'000;
    Load();
    const RadioSlot& slot = Lib().Slot(1);
    EXPECT_EQ(Read(slot.simulated), 0u);
    EXPECT_EQ(std::memcmp(slot.eeprom.serial, "SN000001", 8), 0);
    EXPECT_EQ(Read(slot.frequency), 7'050'000u);
    EXPECT_EQ(Read(slot.deviceHandle), kNoDeviceHandle) << "the probe closed it again";
    EXPECT_EQ(Read(Lib().Table().openCount[0]), 0);
    EXPECT_EQ(Read(Lib().Slot(2).simulated), 1u);

    // Both records are filled with 0xEE, so byte 42, the first byte past one 42-byte record, shows
    // whether the listing wrote more than one record.
    std::uint8_t records[2 * 42];
    std::memset(records, 0xEE, sizeof records);
    EXPECT_EQ(Lib().ListRadios(records, 50, 42), 1);
    std::uint32_t size;
    std::memcpy(&size, records, 4);
    EXPECT_EQ(size, 196u) << "a listed record's size word reads 196";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(records + 4)), "SN000001");
    EXPECT_EQ(records[42], 0xEE);
    // A buffer with room for no full record still returns the count of receivers.
    EXPECT_EQ(Lib().ListRadios(records, 10, 42), 1) << "counts what does not fit";
}

// The INI file gives SN000001 an internal reference clock of 20,000,500 Hz, which the open sends
// and also stores in the slot's EEPROM copy.
TEST_F(RealReceiver, OpenRunsTheSequenceAndAppliesTheClockCalibrationFile) {
    // The program writes the file in its own spelling; the library must find it anyway.
    std::ofstream(dir.File("lxq745.ini")) << "[clockcalibration]\nSN000001=20000500\n";
    Load();
    // The probe's requests at load are cleared so that the log holds only the opening sequence.
    device->log.clear();
    const int i = OpenIt();
    const std::vector<std::uint32_t> expected = {
        IOCTL_LXQ745_GET_VERSION,      IOCTL_LXQ745_READ_EEPROM,  IOCTL_LXQ745_SET_REF_CLOCK,
        IOCTL_LXQ745_SET_REF_CLOCK,    IOCTL_LXQ745_SET_IF2_FREQUENCY, IOCTL_LXQ745_GET_POWER,
        IOCTL_LXQ745_GET_FREQUENCY,    IOCTL_LXQ745_GET_ATTEN,    IOCTL_LXQ745_GET_RF_AMP,
        IOCTL_LXQ745_GET_AGC,          IOCTL_LXQ745_GET_IF_GAIN,  IOCTL_LXQ745_GET_IF2_FREQUENCY,
        IOCTL_LXQ745_GET_FMW,          IOCTL_LXQ745_GET_PLL_SPEED, IOCTL_LXQ745_GET_HWINFO};
    EXPECT_EQ(device->Log(), expected);
    ASSERT_GE(device->refClockRequests.size(), 2u);
    // The calibrated clock request is the last but one. The last request carries kRefClockKeepHz.
    const RefClockRequest calibrated = device->refClockRequests[device->refClockRequests.size() - 2];
    EXPECT_EQ(calibrated.source, kRefSourceInternal);
    EXPECT_EQ(calibrated.hz, 20'000'500u);
    EXPECT_EQ(device->refClockRequests.back().hz, kRefClockKeepHz);
    EXPECT_EQ(Read(Lib().Slot(i).eeprom.refClockInternalHz), 20'000'500u);
    // 12,000 is what the opening sequence's SET_IF2_FREQUENCY left in the fake.
    EXPECT_EQ(device->if2, 12'000u);
    EXPECT_EQ(Lib().OpenRadioDevice(0), 0) << "the only real receiver is open";
    // A second open of one's own receiver returns its index and counts. It then takes two closes
    // before deviceHandle goes back to kNoDeviceHandle.
    EXPECT_EQ(Lib().OpenRadioDevice(i), i) << "a second open of one's own receiver counts";
    EXPECT_EQ(Lib().CloseRadioDevice(i), 1);
    EXPECT_EQ(Read(Lib().Slot(i).deviceHandle), static_cast<std::uint64_t>(i)) << "still open";
    EXPECT_EQ(Lib().CloseRadioDevice(i), 1);
    EXPECT_EQ(Read(Lib().Slot(i).deviceHandle), kNoDeviceHandle);
}

// A message-box hook that records the text and the caption and answers OK, so the test can check
// the warning without showing a box.
std::string g_boxText, g_boxCaption;
int RecordBox(std::uint32_t, std::string_view text, std::string_view caption, std::uint32_t) {
    g_boxText = text;
    g_boxCaption = caption;
    return plat::sys::kIdOk;
}

// The version word the fake answers to GET_VERSION is changed before Load(), so the open sees it.
// The refused open leaves the open count at 0 and the handle unset.
TEST_F(RealReceiver, DriverOfAnotherInterfaceVersionIsRefusedWithAWarning) {
    device->version = 8;
    auto previous = plat::sys::SetMessageBoxHook(RecordBox);
    Load();
    // Cleared after Load() so that the checked text can only come from the open below.
    g_boxText.clear();
    EXPECT_EQ(Lib().OpenRadioDevice(1), 0);
    // The earlier hook is put back at once, so the tests that follow get it again.
    plat::sys::SetMessageBoxHook(previous);
    EXPECT_EQ(g_boxText, "Mismatched LXQ745 driver detected.\nPlease be sure both driver and API "
                         "are from the same release.");
    EXPECT_EQ(g_boxCaption, "LXQ745 API");
    EXPECT_EQ(Read(Lib().Table().openCount[0]), 0);
    EXPECT_EQ(Read(Lib().Slot(1).deviceHandle), kNoDeviceHandle);
}

// The fake answers each set request with okWord in its output word. Setting okWord to 0 makes a
// request succeed as a call but report that the setting was not applied.
TEST_F(RealReceiver, SetExportsCacheOnlyWhatTheDeviceConfirmed) {
    Load();
    const int i = OpenIt();
    RadioControl& c = Ctl();
    ASSERT_EQ(c.SetFrequency(i, 14'000'000), 1);
    EXPECT_EQ(device->frequency, 14'000'000u);
    const std::size_t sent = device->Count(IOCTL_LXQ745_SET_FREQUENCY);
    EXPECT_EQ(c.SetFrequency(i, 14'000'000), 1);
    EXPECT_EQ(device->Count(IOCTL_LXQ745_SET_FREQUENCY), sent) << "unchanged: nothing sent";

    device->okWord = 0; // the device takes the request but the setting did not reach hardware
    EXPECT_EQ(c.SetFrequency(i, 15'000'000), 0);
    // Each refused set leaves the cached value as it was. Power 1 and AGC 2 are the fake's
    // starting values.
    EXPECT_EQ(c.GetFrequency(i), 14'000'000u);
    EXPECT_EQ(c.SetPower(i, 0), 0);
    EXPECT_EQ(c.GetPower(i), 1);
    EXPECT_EQ(c.SetAgc(i, 5), 0);
    EXPECT_EQ(c.GetAgc(i), 2);
    // The fake answers SET_FMW with success and writes no output word, so okWord plays no part
    // here.
    EXPECT_EQ(c.SetFmw(i, 1), 1) << "FM-wide has no output word: success is enough";
    device->okWord = 1;
    // Codes in failing make FakeLink return kStatusInvalidParameter before it touches any setting.
    device->failing = {IOCTL_LXQ745_SET_ATTEN, IOCTL_LXQ745_SET_IF2_FREQUENCY};
    EXPECT_EQ(c.SetAtten(i, 1), 0);
    EXPECT_EQ(c.GetAtten(i), 0);
    EXPECT_EQ(c.SetIf2Frequency(i, 3'500), 0);
    EXPECT_EQ(c.GetIf2Frequency(i), 12'000) << "device's read-back";
    device->failing.clear();
    EXPECT_EQ(c.SetAtten(i, 1), 1);
    EXPECT_EQ(c.GetAtten(i), 1);
    EXPECT_EQ(c.SetAgc(i, 2), 1);
    const std::size_t agcSent = device->Count(IOCTL_LXQ745_SET_AGC);
    device->failing = {IOCTL_LXQ745_SET_AGC};
    // Because AGC is already 2, the library answers without sending, so the failing entry is never
    // reached.
    EXPECT_EQ(c.SetAgc(i, 2), 1) << "unchanged AGC answers at once";
    EXPECT_EQ(device->Count(IOCTL_LXQ745_SET_AGC), agcSent + 0);
    // The fake's lo1Flags bit 0 is 1, and it reports this through the tuning answers' mixing word
    // and byte 35 of GET_HWINFO.
    EXPECT_EQ(c.IsSpectrumInverted(i), 1);
    EXPECT_EQ(c.IsDeviceConnected(i), 1);
}

TEST_F(RealReceiver, OpenReadsBackWhatOutlivesASessionAndCachesWhatTheReceiverHolds) {
    device->fmWide = 1; // left on by an earlier session
    Load();
    const int i = OpenIt();
    EXPECT_EQ(Ctl().GetFmw(i), 1);
    // The fake keeps min(low byte, 100). For example, 250 gives 100; 0x1FF has low byte 0xFF
    // (255), which gives 100; 0x132 has low byte 0x32 (50), which gives 50. After each set, the
    // cache must equal what the fake holds.
    struct { std::int32_t asked, held; } gains[] = {{60, 60}, {100, 100}, {250, 100}, {0x1FF, 100}, {0x132, 50}};
    for (const auto& g : gains) {
        ASSERT_EQ(Ctl().SetIfGain(i, g.asked), 1);
        EXPECT_EQ(Read(device->ifGain), static_cast<std::uint32_t>(g.held)) << g.asked;
        EXPECT_EQ(Ctl().GetIfGain(i), g.held) << g.asked;
    }
}

TEST_F(RealReceiver, CacheExportsAnswerWhileARequestHoldsTheReceiver) {
    Load();
    const int i = OpenIt();
    ASSERT_EQ(Ctl().SetFrequency(i, 14'000'000), 1);
    ASSERT_EQ(Ctl().GetSignalStrengthDbm(i), -800);
    std::promise<void> held, release;
    // This thread holds the receiver's device lock until release is set, standing in for a long
    // request.
    std::thread longRequest([&] {
        std::lock_guard lock(Lib().Local(i).deviceLock);
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    // Each of these would wait for the release if it took the receiver's lock.
    EXPECT_EQ(Ctl().GetFrequency(i), 14'000'000u);
    EXPECT_EQ(Ctl().GetPower(i), 1);
    EXPECT_EQ(Ctl().GetAgc(i), 2);
    EXPECT_EQ(Ctl().GetAtten(i), 0);
    EXPECT_EQ(Ctl().GetIfGain(i), 50);
    EXPECT_EQ(Ctl().GetRfAmp(i), 1);
    EXPECT_EQ(Ctl().GetIf2Frequency(i), 12'000);
    EXPECT_EQ(Ctl().GetLastSsDbm(i), -800);
    EXPECT_STREQ(Ctl().GetPath2(i), kPath);
    std::uint8_t image[256];
    EXPECT_EQ(Ctl().GetEeprom(i, image), 1);
    // Release has to come before the join, or the join would wait forever.
    release.set_value();
    longRequest.join();
}

TEST_F(RealReceiver, FirstFreeReceiverSkipsOneHeldOutsideTheTable) {
    // The second device gets its own serial number, so the load gives it a slot of its own, slot
    // 2.
    auto second = AddDevice("/dev/lxq745/1");
    std::memcpy(second->eeprom.serial, "SN000002", 8);
    Load();
    // Held by a program that opened the device without the library: the device refuses.
    provider->refused.insert(kPath);
    EXPECT_EQ(Lib().OpenRadioDevice(0), 2);
    EXPECT_EQ(Read(Lib().Table().openCount[0]), 0) << "the refused one is left free";
    EXPECT_EQ(Lib().OpenRadioDevice(0), 0) << "no other free one";
}

TEST_F(RealReceiver, ConnectionStateNeverWaitsForABusyReceiver) {
    Load();
    const int i = OpenIt();
    std::promise<void> held, release;
    std::thread longRequest([&] {
        std::lock_guard lock(Lib().Local(i).deviceLock);
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    // The IS_CONNECTED count taken here shows that none of the calls below asks the device while
    // the lock is held elsewhere.
    const std::size_t asked = device->Count(IOCTL_LXQ745_IS_CONNECTED);
    EXPECT_EQ(Ctl().IsDeviceConnected(i), 1) << "answered from the mark";
    // A removal marks the slot and this process's copy of the mark, which is what is read while
    // the device lock is held elsewhere.
    Lib().Slot(i).disconnected = 1;
    Lib().Local(i).unplugged.store(true);
    EXPECT_EQ(Ctl().IsDeviceConnected(i), 0);
    Lib().Slot(i).disconnected = 0;
    Lib().Local(i).unplugged.store(false);
    EXPECT_EQ(device->Count(IOCTL_LXQ745_IS_CONNECTED), asked);
    release.set_value();
    longRequest.join();
    EXPECT_EQ(Ctl().IsDeviceConnected(i), 1);
    // With the lock free, exactly one IS_CONNECTED request reaches the fake.
    EXPECT_EQ(device->Count(IOCTL_LXQ745_IS_CONNECTED), asked + 1) << "free: the device answers";
}

TEST_F(RealReceiver, AFailedMeasurementIsAFailureNotAFullScaleSignal) {
    Load();
    const int i = OpenIt();
    // While the code is in failing, both raw and dBm readings return -1 rather than a level. The
    // cache keeps -700.
    device->level = -700;
    EXPECT_EQ(Ctl().GetSignalStrengthDbm(i), -700);
    device->failing = {IOCTL_LXQ745_GET_SIGNAL_STRENGTH};
    EXPECT_EQ(Ctl().GetRawSignalStrength(i), -1);
    EXPECT_EQ(Ctl().GetSignalStrengthDbm(i), -1);
    EXPECT_EQ(Ctl().GetLastSsDbm(i), -700) << "the cache keeps the last real reading";
}

TEST_F(RealReceiver, FailedPipelinedMeasurementKeepsARefusedFrequencyAndForcesTheNextTuningAfterATimeOut) {
    Load();
    const int i = OpenIt();
    ASSERT_EQ(Ctl().SetFrequency(i, 10'000'000), 1);

    // Refused: the receiver stayed where it was, and the cache says so.
    ASSERT_EQ(Ctl().SetFreqPipelined(i, 12'000'000, 0, 20), 0);
    // The failure is set only after the queued tuning, so it is the measurement wait that fails.
    // The cache then stays at the frequency the receiver kept.
    device->failing = {IOCTL_LXQ745_SET_FREQ_PIPELINED};
    EXPECT_EQ(Ctl().GetSSPipelined(i, nullptr, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(Ctl().GetFrequency(i), 10'000'000u);
    device->failing.clear();
    std::size_t sent = device->Count(IOCTL_LXQ745_SET_FREQUENCY);
    EXPECT_EQ(Ctl().SetFrequency(i, 10'000'000), 1);
    EXPECT_EQ(device->Count(IOCTL_LXQ745_SET_FREQUENCY), sent) << "unchanged: nothing is sent";

    // Unanswered: not known until the receiver answers again, which then tells what it holds
    // (here: it tuned as it woke), so the tuning back is sent.
    ASSERT_EQ(Ctl().SetFreqPipelined(i, 12'000'000, 0, 20), 0);
    // With answering false, every request returns kStatusRequestTimedOut. The frequency then reads
    // 0 until the fake answers again.
    device->answering = false;
    EXPECT_EQ(Ctl().GetSSPipelined(i, nullptr, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(Ctl().GetFrequency(i), 0u) << "not known";
    // The fake is moved to 12 MHz while it is silent. The next read returns that value, so tuning
    // back to 10 MHz has to send a request.
    device->frequency = 12'000'000;
    device->answering = true;
    EXPECT_EQ(Ctl().GetFrequency(i), 12'000'000u);
    sent = device->Count(IOCTL_LXQ745_SET_FREQUENCY);
    EXPECT_EQ(Ctl().SetFrequency(i, 10'000'000), 1);
    EXPECT_EQ(device->Count(IOCTL_LXQ745_SET_FREQUENCY), sent + 1);
    EXPECT_EQ(Ctl().GetFrequency(i), 10'000'000u);
}

// The wait for an asynchronous tuning sends the frequency again: under the same rule as every
// tuning, a refusal fails it and a time-out leaves the frequency unknown until the receiver says.
TEST_F(RealReceiver, TheWaitForAnAsynchronousTuningKeepsTheFrequencysRule) {
    Load();
    const int i = OpenIt();
    ASSERT_EQ(Ctl().SetFreqAsync(i, 10'000'000), 1);
    EXPECT_EQ(Ctl().WaitFreqAsync(i), 1);
    EXPECT_EQ(device->frequency, 10'000'000u);

    // The fake copies okWord into the flags of the tuning answer, so 0 reports a tuning the
    // receiver did not take.
    device->okWord = 0; // no lock: the receiver did not take it
    EXPECT_EQ(Ctl().WaitFreqAsync(i), 0);
    EXPECT_EQ(Ctl().GetFrequency(i), 10'000'000u);
    device->okWord = 1;

    device->answering = false;
    EXPECT_EQ(Ctl().WaitFreqAsync(i), 0);
    EXPECT_EQ(Ctl().GetFrequency(i), 0u) << "not known";
    device->frequency = 12'000'000; // as it woke
    device->answering = true;
    EXPECT_EQ(Ctl().GetFrequency(i), 12'000'000u) << "read back once its late answer came";
}

// The codec's gain, which no request reads back: kept once the receiver took it, refused while
// the stream runs, forgotten by the next open (another program may have set it since) and, set
// and then unanswered, sent again by the next set of the same gain.
TEST_F(RealReceiver, TheCodecGainKeepsTheSettingRule) {
    Load();
    int i = OpenIt();
    const SettingRow& gain = SettingRowOf(kCodecGainSetting);
    EXPECT_EQ(Ctl().CodecSetGain(i, 0x30), 1);
    EXPECT_EQ(Ctl().GetSetting(i, gain), 0x30);
    // The fake stores the first input byte as codecGain and answers no output word.
    device->failing = {IOCTL_LXQ745_CODEC_SET_GAIN};
    EXPECT_EQ(Ctl().CodecSetGain(i, 0x40), 0);
    EXPECT_EQ(Ctl().GetSetting(i, gain), 0x30) << "refused: the receiver kept it";
    device->failing.clear();

    // A close and reopen forget the gain, which then reads 0.
    ASSERT_EQ(Lib().CloseRadioDevice(i), 1);
    i = OpenIt();
    EXPECT_EQ(Ctl().GetSetting(i, gain), 0) << "not known after an open";

    EXPECT_EQ(Ctl().CodecSetGain(i, 0x30), 1);
    // This set times out. The gain is left unknown, so the same 0x40 set afterwards is sent again
    // rather than treated as unchanged.
    device->answering = false;
    EXPECT_EQ(Ctl().CodecSetGain(i, 0x40), 0);
    device->answering = true;
    const std::size_t sent = device->Count(IOCTL_LXQ745_CODEC_SET_GAIN);
    EXPECT_EQ(Ctl().CodecSetGain(i, 0x40), 1);
    EXPECT_EQ(device->Count(IOCTL_LXQ745_CODEC_SET_GAIN), sent + 1);
    EXPECT_EQ(Ctl().GetSetting(i, gain), 0x40);
}

TEST_F(RealReceiver, EepromWritesThatWouldWrapAreRefused) {
    Load();
    const int i = OpenIt();
    const std::uint32_t bandEdge0Before = device->eeprom.bandEdges[0];
    std::uint8_t data[16];
    std::memset(data, 0xAB, sizeof data);
    const struct {
        std::uint32_t guard, offset, count;
        int result;
    } cases[] = {{kCalibGuardWord, 250, 10, 0}, // would wrap onto the band plan
                 {kCalibGuardWord, 256, 1, 0},  {kCalibGuardWord, 0, 0, 0},
                 {0x3D9F, 10, 1, 0},            {kCalibGuardWord, 246, 10, 1},
                 {kCalibGuardWord, 255, 1, 1}};
    for (const auto& c : cases) {
        const std::size_t before = device->Count(IOCTL_LXQ745_WRITE_EEPROM);
        EXPECT_EQ(Ctl().WriteEeprom(i, c.guard, c.offset, c.count, data), c.result)
            << c.offset << "+" << c.count;
        // Each accepted write sends one WRITE_EEPROM request, and a refused one sends none.
        EXPECT_EQ(device->Count(IOCTL_LXQ745_WRITE_EEPROM), before + (c.result ? 1 : 0));
    }
    // If 250+10 had been sent, the wrapped bytes would have changed bandEdges[0].
    EXPECT_EQ(Read(device->eeprom.bandEdges[0]), bandEdge0Before);
    std::uint8_t image[256];
    ASSERT_EQ(Ctl().GetEeprom(i, image), 1);
    EXPECT_EQ(image[246], 0xAB) << "the slot's copy was read back";
    EXPECT_EQ(image[255], 0xAB);
}

} // namespace
} // namespace lxq::api::testing
