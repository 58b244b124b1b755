// The device-control handler over a recording receiver: buffers, values and confirmation flags,
// pushes of changed fields only, failed pushes, measurement.

#include "driver/SignalLevel.h"
#include "driver/host/ReceiverDevice.h"
#include "driver/host/RecordingTransport.h"
#include "platform/sys/Clock.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lxq::host {
namespace {

using driver::Bit;
using driver::TunerField;

// A handler's answer: its status, the byte count it reported and a copy of the output buffer.
// Word(i) reads the i-th 32-bit word in host byte order through memcpy, so the bytes need no
// alignment. It does not check the length, so read only words the out length covered: Word(2)
// needs at least 12 bytes.
struct Answer {
    NtStatus status;
    std::uint64_t bytes;
    std::vector<std::uint8_t> out;
    std::uint32_t Word(std::size_t i) const {
        std::uint32_t w = 0;
        std::memcpy(&w, out.data() + 4 * i, 4);
        return w;
    }
};

// Gives each test a receiver that is already opened and set up as the API library leaves it, over
// a transport that records every push and can refuse chosen fields.
class Handler : public ::testing::Test {
protected:
    explicit Handler(Variant variant = Variant::Usb) {
        // The device takes ownership of the transport. The raw pointer is taken before the move
        // and stays valid for as long as `device` lives.
        auto owned = std::make_unique<RecordingTransport>(variant);
        transport = owned.get();
        device = std::make_unique<ReceiverDevice>(std::move(owned));
        // Streaming is switched on first, so the pushes made by the opening sets reach the
        // recorded receiver instead of only being recorded.
        transport->SetStreaming(true);
        // Every later request relies on this first open having succeeded.
        EXPECT_EQ(device->FirstOpen(), kStatusSuccess);
        // What the API library does after opening: reference clock, second IF, power.
        EXPECT_EQ(Set(IOCTL_LXQ745_SET_REF_CLOCK, {0, kRefSourceInternal, kRefClockKeepHz}).status, kStatusSuccess);
        // Later tests read these values back: GET_IF2_FREQUENCY answers 12'000, and GET_POWER
        // answers 1 until a test turns the power off.
        EXPECT_EQ(Set(IOCTL_LXQ745_SET_IF2_FREQUENCY, {12'000, 0, 0}).status, kStatusSuccess);
        EXPECT_EQ(Set(IOCTL_LXQ745_SET_POWER, {1}).status, kStatusSuccess);
    }

    // Sends one device-control request straight to the handler, without the dispatch layer, and
    // returns its status, reported byte count and output. `inPointer` becomes the request's
    // pointer value and is 0 unless given.
    Answer Call(std::uint32_t code, const std::vector<std::uint8_t>& in, std::uint32_t outLength,
                std::uint64_t inPointer = 0) {
        auto request = IoRequest::Control(code, in.data(), static_cast<std::uint32_t>(in.size()), outLength,
                                          inPointer, nullptr);
        const NtStatus status = device->HandleDeviceControl(*request);
        // The copy stops at the shorter of the asked length and the request's buffer, so an out
        // length larger than that buffer cannot read past it.
        std::vector<std::uint8_t> out(request->buffer.begin(),
                                      request->buffer.begin() + std::min<std::size_t>(outLength, request->buffer.size()));
        return {status, request->bytes, out};
    }
    // A buffered set request of 32-bit words whose answer has as many words.
    Answer Set(std::uint32_t code, const std::vector<std::uint32_t>& words) {
        // The words go in host byte order, and the out length equals the in length. Three words in
        // leave room for three words back, so Word(2) of the answer is the third word.
        std::vector<std::uint8_t> in(4 * words.size());
        std::memcpy(in.data(), words.data(), in.size());
        return Call(code, in, static_cast<std::uint32_t>(in.size()));
    }
    // Returns only the reported byte count, which the get codes use to carry their answer. With
    // the default out length of 0 that answer is the value; other out lengths can select the
    // confirmation flag instead.
    std::uint64_t Get(std::uint32_t code, std::uint32_t outLength = 0) { return Call(code, {}, outLength).bytes; }
    // Counts every push the transport has recorded, whether or not it reached the receiver.
    std::size_t PushCount() const { return transport->Pushes().size(); }

    // The fake clock is installed before the constructor body runs, so the opening sets and any
    // settle wait go through it. Members are destroyed in reverse order, so the device goes before
    // the clock is uninstalled.
    plat::sys::FakeClock clock;
    plat::sys::ScopedClock useClock{clock};
    RecordingTransport* transport = nullptr;
    std::unique_ptr<ReceiverDevice> device;
};

// The input length follows the out length as out % 7, giving 0, 4, 5 and 6 bytes for out lengths
// 0, 4, 12 and 1000. The answer is 9 for every pairing.
TEST_F(Handler, VersionAnswersNineWhateverTheBuffers) {
    for (std::uint32_t out : {0u, 4u, 12u, 1000u})
        EXPECT_EQ(Call(IOCTL_LXQ745_GET_VERSION, std::vector<std::uint8_t>(out % 7), out).bytes, 9u) << out;
}

// Each case pairs a code with input and output lengths that code does not take, and names the
// status it must refuse them with. Every refusal also reports 0 bytes.
TEST_F(Handler, ShortBuffersAreRefusedAsInvalidOrOverflow) {
    struct Case {
        std::uint32_t code, in, out;
        NtStatus expected;
    } cases[] = {
        {IOCTL_LXQ745_SET_FREQUENCY, 11, 12, kStatusInvalidParameter},
        {IOCTL_LXQ745_SET_FREQUENCY, 12, 8, kStatusInvalidParameter},
        {IOCTL_LXQ745_SET_POWER, 4, 3, kStatusInvalidParameter},
        {IOCTL_LXQ745_WRITE_EEPROM, 1, 0, kStatusInvalidParameter},
        {IOCTL_LXQ745_WRITE_EEPROM, 258, 0, kStatusInvalidParameter},
        {IOCTL_LXQ745_GET_LAST_STATUS, 0, 7, kStatusInvalidParameter},
        {IOCTL_LXQ745_CODEC_START, 25, 8, kStatusInvalidParameter},
        {IOCTL_LXQ745_READ_EEPROM, 0, 255, kStatusBufferOverflow},
        {IOCTL_LXQ745_GET_HWINFO, 0, 59, kStatusBufferOverflow},
        {IOCTL_LXQ745_GET_HW, 0, 29, kStatusBufferOverflow},
        {IOCTL_LXQ745_GET_DEBUG, 0, 63, kStatusBufferOverflow},
        {IOCTL_LXQ745_SET_FILTER_TABLE, 63, 0, kStatusBufferOverflow},
    };
    // The code in hex and both lengths go into the failure message, so a failing case can be told
    // apart.
    for (const Case& c : cases) {
        const Answer answer = Call(c.code, std::vector<std::uint8_t>(c.in), c.out);
        EXPECT_EQ(answer.status, c.expected) << std::hex << c.code << " in " << c.in << " out " << c.out;
        EXPECT_EQ(answer.bytes, 0u);
    }
    // This is the counterpart of the READ_EEPROM case: with 256 bytes of room, one more than the
    // refused 255, the read is answered in full.
    EXPECT_EQ(Call(IOCTL_LXQ745_READ_EEPROM, {}, 256).bytes, 256u);
}

// Every code the receiver knows, plus codes it does not, with each method: a request of the neither
// method has no system buffer, so an input length must never lead to a read of it; a buffered
// request whose buffer is shorter than its lengths claim is refused before anything is read.
TEST_F(Handler, NoRequestReadsOrWritesBeyondItsSystemBuffer) {
    // Functions 0x800 to 0xFFF, each with all four transfer methods: 2048 functions times 4
    // methods gives 8192 codes, known or not.
    std::vector<std::uint32_t> codes;
    for (std::uint32_t function = 0x800; function < 0x1000; ++function)
        for (std::uint32_t method : {kMethodBuffered, 1u, 2u, kMethodNeither})
            codes.push_back(DeviceControlCode(function, method));
    for (std::uint32_t code : codes) {
        if (code == IOCTL_LXQ745_SET_SYNTH_WORD1 || code == IOCTL_LXQ745_SET_SYNTH_WORD3) continue;  // 200 ms each
        SCOPED_TRACE(code);
        // The request claims 36 bytes in and 36 out, while no input is given.
        auto request = IoRequest::Control(code, nullptr, 36, 36, 0, nullptr);
        // A request of any method but buffered must arrive with no buffer at all. A buffered one
        // has its buffer emptied, so the claimed lengths point at nothing.
        if (TransferMethod(code) != kMethodBuffered) {
            EXPECT_TRUE(request->buffer.empty());
        } else {
            request->buffer.clear();  // a buffer that is not there, whatever the lengths say
        }
        // Only a buffered request's status is checked. For the other methods the handler only has
        // to return without touching a buffer that is not there.
        const NtStatus status = device->HandleDeviceControl(*request);
        if (TransferMethod(code) == kMethodBuffered) {
            EXPECT_EQ(status, kStatusInvalidParameter);
        }
    }
    // After the whole sweep, a plain request is still answered as usual.
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_VERSION), 9u) << "the receiver still serves";
}

// The set asks to wait for both the push and the lock, and its third answer word is the
// confirmation flag. For a get, bit 2 of the out length chooses the answer: 0 and 8 have it clear
// and get the value, while 4 and 12 have it set and get the flag.
TEST_F(Handler, GetRequestsAnswerTheValueOrTheConfirmationFlag) {
    ASSERT_EQ(Set(IOCTL_LXQ745_SET_FREQUENCY, {145'500'000, 0, kFreqWaitPush | kFreqWaitLock}).Word(2), 1u);
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_FREQUENCY), 145'500'000u);
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_FREQUENCY, 4), 1u);
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_FREQUENCY, 12), 1u);
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_FREQUENCY, 8), 145'500'000u) << "bit 2 clear: the value";
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_IF2_FREQUENCY), 12'000u);
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_POWER), 1u);
    // Without bit 2, GET_LOCK answers 3 here; with bit 2 it answers the flag, 1.
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_LOCK), 3u);
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_LOCK, 4), 1u);

    // From here on the transport refuses every push of the band field, which is the field an
    // attenuator set sends. The set answers 0, and the frequency, which also depends on the band
    // word, loses its confirmation.
    transport->RefuseFields(Bit(TunerField::Band));
    const Answer refused = Set(IOCTL_LXQ745_SET_ATTEN, {1});
    EXPECT_EQ(refused.Word(0), 0u) << "the band word did not reach the receiver";
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_ATTEN, 4), 0u);
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_FREQUENCY, 4), 0u) << "the frequency needs the band word too";
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_ATTEN), 0u) << "what the receiver refused is not current";
}

// Pushes are counted around each set to show which fields that set sends.
TEST_F(Handler, OnlyChangedFieldsArePushedAndNothingWhenNothingChanged) {
    ASSERT_EQ(Set(IOCTL_LXQ745_SET_FREQUENCY, {145'500'000, 0, 0}).status, kStatusSuccess);
    std::size_t before = PushCount();
    // An attenuator change pushes once, with the band field alone. It leaves the attenuator-off
    // bit clear in the band word the receiver holds.
    ASSERT_EQ(Set(IOCTL_LXQ745_SET_ATTEN, {1}).Word(0), 1u);
    ASSERT_EQ(PushCount(), before + 1);
    EXPECT_EQ(transport->Pushes().back().fields, Bit(TunerField::Band));
    EXPECT_EQ(transport->Receiver().bandWord & kBandWordAttenuatorOff, 0);

    // The AGC value is set once before counting starts, so the repeats below change nothing.
    ASSERT_EQ(Set(IOCTL_LXQ745_SET_AGC, {2}).Word(0), 1u);
    before = PushCount();
    EXPECT_EQ(Set(IOCTL_LXQ745_SET_ATTEN, {1}).Word(0), 1u);
    EXPECT_EQ(Set(IOCTL_LXQ745_SET_AGC, {2}).Word(0), 1u);
    EXPECT_EQ(PushCount(), before) << "an unchanged setting sends nothing";

    // The set asks for whichever PLL speed is not current, so it is always a change. That change
    // moves only the main control field.
    ASSERT_EQ(Set(IOCTL_LXQ745_SET_PLL_SPEED, {Get(IOCTL_LXQ745_GET_PLL_SPEED) == 0 ? 1u : 0u}).Word(0), 1u);
    EXPECT_EQ(transport->Pushes().back().fields, Bit(TunerField::MainControl));
}

// The band field is refused once and then allowed again. The next push, made for an unrelated PLL
// speed change, carries the band field along with main control, because the band field was never
// confirmed.
TEST_F(Handler, AFailedFieldStaysUnconfirmedAndTheNextPushResendsIt) {
    transport->RefuseFields(Bit(TunerField::Band));
    EXPECT_EQ(Set(IOCTL_LXQ745_SET_ATTEN, {1}).Word(0), 0u);
    transport->RefuseFields(0);
    ASSERT_EQ(Set(IOCTL_LXQ745_SET_PLL_SPEED, {Get(IOCTL_LXQ745_GET_PLL_SPEED) == 0 ? 1u : 0u}).Word(0), 1u);
    EXPECT_EQ(transport->Pushes().back().fields, Bit(TunerField::Band) | Bit(TunerField::MainControl));
    EXPECT_EQ(transport->Receiver().bandWord & kBandWordAttenuatorOff, 0) << "the attenuator got through at last";
    // Once the band word has got through, the attenuator's confirmation flag reads 1.
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_ATTEN, 4), 1u);
}

// With streaming off, sets still change the device's current state but the recorded receiver is
// left behind, so the two differ.
TEST_F(Handler, ReceiverTakesTheWholeStateWhenStreamingStarts) {
    transport->SetStreaming(false);  // USB audio pipe closed: pushes are only recorded
    ASSERT_EQ(Set(IOCTL_LXQ745_SET_FREQUENCY, {433'000'000, 0, 0}).Word(2), 1u);
    ASSERT_EQ(Set(IOCTL_LXQ745_SET_ATTEN, {1}).status, kStatusSuccess);
    EXPECT_FALSE(transport->Pushes().back().reachedReceiver);
    const TunerState before = transport->Receiver();
    EXPECT_NE(std::memcmp(&before, &device->State().current, sizeof(TunerState)), 0);

    // Turning streaming back on makes a push flagged forceAll. After it, the receiver holds
    // exactly the current state.
    transport->SetStreaming(true);
    EXPECT_TRUE(transport->Pushes().back().forceAll);
    const TunerState held = transport->Receiver();
    EXPECT_EQ(std::memcmp(&held, &device->State().current, sizeof(TunerState)), 0)
        << "what was reported as set is what the receiver holds";
}

// A receiver answers a field's command after the push that sent it has returned. An answer to an
// older tuning that comes after a newer one was asked for must not become current: the whole
// state sent when streaming starts would retune the receiver back to the older channel. Nor may
// it confirm or refuse the newer value; an answer to the newer value itself still counts.
TEST_F(Handler, ALateAnswerToAnOlderTuningNeverTakesTheReceiverBack) {
    // Each case says whether the newer tuning's synthesiser fields were refused when pushed, whose
    // state the late answer carries, whether that answer is a success, and whether the synthesiser
    // must then count as confirmed. In the second case the newer fields were refused, so an older
    // tuning's success may not confirm them. In the fourth case the same refusal is followed by
    // the newer tuning's own success, which does confirm them.
    struct Case {
        const char* what;
        bool newerRefusedAtFirst;  // the newer tuning's fields wait for their answers
        bool answerToNewer;        // the late answer is the newer tuning's own, not the older's
        bool answerOk;
        bool synthesiserConfirmed;  // before the whole state goes out again
    } cases[] = {
        {"an older tuning confirmed after a newer one was taken", false, false, true, true},
        {"an older tuning confirmed while the newer one waits", true, false, true, false},
        {"an older tuning refused after a newer one was taken", false, false, false, true},
        {"the newer tuning confirmed late", true, true, true, true},
    };
    // The four synthesiser fields, which the move between these two frequencies must change.
    constexpr driver::FieldMask kSynthesiser = Bit(TunerField::MainControl) | Bit(TunerField::MainFraction) |
                                               Bit(TunerField::SecondControl) | Bit(TunerField::SecondFraction);
    // All cases run in the same fixture. From the second case on, the set to 145.5 MHz starts from
    // the previous case's 433 MHz, so it retunes and is confirmed again before the newer tuning is
    // asked for.
    for (const Case& c : cases) {
        ASSERT_EQ(Set(IOCTL_LXQ745_SET_FREQUENCY, {145'500'000, 0, 0}).Word(2), 1u) << c.what;
        const TunerState older = transport->Pushes().back().state;
        // Refusal covers only the push of the newer tuning and is lifted right after it, so the
        // later forced push can succeed.
        transport->RefuseFields(c.newerRefusedAtFirst ? kSynthesiser : 0);
        Set(IOCTL_LXQ745_SET_FREQUENCY, {433'000'000, 0, 0});
        transport->RefuseFields(0);
        const TunerState newer = transport->Pushes().back().state;
        // Only the fields that differ between the two tunings get a late answer, and each answer
        // carries the older or the newer state as the case says.
        const driver::FieldMask moved = driver::DifferentFields(older, newer);
        ASSERT_NE(moved & kSynthesiser, 0) << c.what;

        for (std::size_t f = 0; f < driver::kTunerFieldCount; ++f)
            if ((moved & Bit(static_cast<TunerField>(f))) != 0)
                device->ConfirmField(static_cast<TunerField>(f), c.answerToNewer ? newer : older, c.answerOk);
        const driver::FieldMask retuned = moved & kSynthesiser;
        EXPECT_EQ(device->Confirmed().fields & retuned, c.synthesiserConfirmed ? retuned : 0) << c.what;

        // Turning streaming off and on again forces the whole state out, and it must carry the
        // newer tuning whatever the late answers did.
        transport->SetStreaming(false);
        transport->SetStreaming(true);  // the receiver takes the whole state again
        EXPECT_EQ(driver::DifferentFields(transport->Receiver(), newer), 0) << c.what << ": the newer tuning holds";
        // After that forced push, the frequency is confirmed and the current state is the newer
        // tuning, in every case.
        ASSERT_EQ(Get(IOCTL_LXQ745_GET_FREQUENCY, 4), 1u) << c.what;
        EXPECT_EQ(driver::DifferentFields(device->State().current, newer), 0) << c.what << ": and is current";
    }
}

// The detector readings are set to 500 and 700. The handler's level must equal what
// LevelFromDetector computes from the device's EEPROM image and AGC mode with the same readings.
TEST_F(Handler, SignalStrengthIsMeasuredInTenthsOfDbm) {
    transport->SetDetector(500, 700);
    const Answer answer = Set(IOCTL_LXQ745_GET_SIGNAL_STRENGTH, {0x18});
    ASSERT_EQ(answer.status, kStatusSuccess);
    const auto expected = driver::LevelFromDetector(device->State().image, device->State().agcMode, false, 500, 700);
    EXPECT_EQ(static_cast<std::int32_t>(answer.Word(0)), expected.level);
    // The raw readings come back packed, the first in the low 16 bits and the second in the high:
    // 500 | 700 << 16 is 45'875'700.
    EXPECT_EQ(Set(IOCTL_LXQ745_GET_INTERNAL_RSSI, {0}).Word(0), 500u | 700u << 16);

    // With the power off, the measurement is refused as device busy instead of being answered.
    ASSERT_EQ(Set(IOCTL_LXQ745_SET_POWER, {0}).Word(0), 1u);
    EXPECT_EQ(Set(IOCTL_LXQ745_GET_SIGNAL_STRENGTH, {0x18}).status, kStatusDeviceBusy);
}

// At 10 MHz the filter table is refused. After retuning to 200 MHz it is answered with all 64
// bytes.
TEST_F(Handler, FilterTableOnlyInTheUpperBands) {
    ASSERT_EQ(Set(IOCTL_LXQ745_SET_FREQUENCY, {10'000'000, 0, 0}).status, kStatusSuccess);
    EXPECT_EQ(Call(IOCTL_LXQ745_GET_FILTER_TABLE, {}, 64).status, kStatusInvalidParameter);
    ASSERT_EQ(Set(IOCTL_LXQ745_SET_FREQUENCY, {200'000'000, 0, 0}).status, kStatusSuccess);
    const Answer table = Call(IOCTL_LXQ745_GET_FILTER_TABLE, {}, 64);
    ASSERT_EQ(table.status, kStatusSuccess);
    EXPECT_EQ(table.bytes, 64u);
    // Written back unchanged, the table survives the EEPROM round trip.
    const Answer written = Call(IOCTL_LXQ745_SET_FILTER_TABLE, table.out, 0);
    EXPECT_EQ(written.status, kStatusSuccess);
    // Reading the table again gives exactly the bytes that were written.
    EXPECT_EQ(Call(IOCTL_LXQ745_GET_FILTER_TABLE, {}, 64).out, table.out);
}

// The first byte of a write is the offset and the rest is the data, as the second write shows: 44
// written at offset 185 reads back as the IF1 manual gain. Seven bytes from offset 250 would reach
// offset 256, past the 256 bytes that READ_EEPROM answers.
TEST_F(Handler, EepromWritesCheckGuardAndRange) {
    EXPECT_EQ(Call(IOCTL_LXQ745_WRITE_EEPROM, {250, 1, 2, 3, 4, 5, 6, 7}, 0).status, kStatusInvalidParameter)
        << "a write past the end must not wrap onto the filter bytes";
    EXPECT_EQ(Call(IOCTL_LXQ745_WRITE_EEPROM, {185, 44}, 0).status, kStatusSuccess);
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_IF1_MAN_GAIN), 44u);
    // A calibration write whose guard is not kCalibGuardWord is refused. With the guard in place
    // the same request succeeds, and its byte, 50, becomes the IF1 manual gain.
    CalibByteRequest calib{0x1234, 50, {}};
    std::vector<std::uint8_t> in(sizeof calib);
    std::memcpy(in.data(), &calib, sizeof calib);
    EXPECT_EQ(Call(IOCTL_LXQ745_WRITE_CALIB2, in, 0).status, kStatusInvalidParameter);
    calib.guard = kCalibGuardWord;
    std::memcpy(in.data(), &calib, sizeof calib);
    EXPECT_EQ(Call(IOCTL_LXQ745_WRITE_CALIB2, in, 0).status, kStatusSuccess);
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_IF1_MAN_GAIN), 50u);
}

// The pipelined tune measures at the frequency it leaves. The first answer word is the detector
// pair read at 145.5 MHz, 640 | 300 << 16, the third is the level the device kept as its last, and
// only after that is 146 MHz current.
TEST_F(Handler, PipelinedTuneMeasuresThePreviousFrequencyThenTunes) {
    ASSERT_EQ(Set(IOCTL_LXQ745_SET_FREQUENCY, {145'500'000, 0, 0}).status, kStatusSuccess);
    transport->SetDetector(640, 300);
    PipelinedTuneRequest request{146'000'000, 77, 0, 0, 0};
    std::vector<std::uint8_t> in(sizeof request);
    std::memcpy(in.data(), &request, sizeof request);
    const Answer answer = Call(IOCTL_LXQ745_SET_FREQ_PIPELINED, in, 12);
    ASSERT_EQ(answer.status, kStatusSuccess);
    EXPECT_EQ(answer.Word(0), 640u | 300u << 16);
    EXPECT_EQ(answer.Word(1), 77u) << "left as the caller gave it";
    EXPECT_EQ(static_cast<std::int32_t>(answer.Word(2)), device->LastLevel());
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_FREQUENCY), 146'000'000u);
}

// A tuning's answer carries the mixing word after its three words to a caller with room for it,
// as the hardware record has it after that tuning; a caller that asks for three words gets three.
TEST_F(Handler, TuningsAnswerTheMixingWordToACallerWithRoomForIt) {
    // A pipelined request that does not wait, laid out as the three words it is sent as.
    const PipelinedTuneRequest pipelined{146'000'000, 77, 0, kPipelinedNoWait, 0};
    std::vector<std::uint32_t> pipelinedWords(3);
    std::memcpy(pipelinedWords.data(), &pipelined, sizeof pipelined);
    // The order matters. The negative second IF comes first, so the next two tunings also run with
    // it below zero and the mixing mirrors; the positive one that follows makes the last two not
    // mirror.
    const struct {
        std::uint32_t code;
        std::vector<std::uint32_t> words;
    } kTunings[] = {
        {IOCTL_LXQ745_SET_IF2_FREQUENCY, {static_cast<std::uint32_t>(-12'000), 0, 0}},
        {IOCTL_LXQ745_SET_FREQUENCY, {145'500'000, 0, 0}},
        {IOCTL_LXQ745_SET_FREQ_PIPELINED, pipelinedWords},
        {IOCTL_LXQ745_SET_IF2_FREQUENCY, {12'000, 0, 0}},
        {IOCTL_LXQ745_SET_FREQUENCY, {433'000'000, 0, 0}},
    };
    for (const auto& tuning : kTunings) {
        SCOPED_TRACE(tuning.code);
        // Only the first 12 bytes of each tuning's words are sent.
        std::vector<std::uint8_t> in(12);
        std::memcpy(in.data(), tuning.words.data(), 12);
        // With three words of room, the answer is exactly 12 bytes, and the second word comes back
        // as it was sent.
        const Answer three = Call(tuning.code, in, 12);
        ASSERT_EQ(three.status, kStatusSuccess);
        EXPECT_EQ(three.bytes, 12u);
        EXPECT_EQ(three.out.size(), 12u);
        EXPECT_EQ(three.Word(1), tuning.words[1]) << "left as the caller gave it";

        // With room for the whole answer, the fourth word is filled in. It must match the mixing
        // word of the hardware record read right after, with kMixingAnswered set.
        const Answer four = Call(tuning.code, in, kTuningAnswerSize);
        ASSERT_EQ(four.status, kStatusSuccess);
        EXPECT_EQ(four.bytes, kTuningAnswerSize);
        EXPECT_EQ(four.Word(1), tuning.words[1]);
        const Answer record = Call(IOCTL_LXQ745_GET_HWINFO, {}, sizeof(LX_Q7_HWINFO));
        LX_Q7_HWINFO info{};
        std::memcpy(&info, record.out.data(), sizeof info);
        EXPECT_EQ(four.Word(3), MixingWord(info));
        EXPECT_NE(four.Word(3) & kMixingAnswered, 0u);
        // The second IF below mirrors here (the first LO above the signal on this receiver).
        EXPECT_EQ(MixingMirrors(info), static_cast<std::int32_t>(device->State().if2) < 0);
    }
}

// Without the capability, the wide-FM set is not supported and the get keeps answering 0.
TEST_F(Handler, FmWideNeedsItsCapability) {
    EXPECT_EQ(Set(IOCTL_LXQ745_SET_FMW, {1}).status, kStatusNotSupported);
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_FMW), 0u);
}

// The same fixture over the card variant.
class CardHandler : public Handler {
protected:
    CardHandler() : Handler(Variant::Pci) {}
};

// The frequency set before power-off must be restored at power-on, together with an attenuator set
// made while the card was off.
TEST_F(CardHandler, PowerOnRestoresTheWholeStateAtThePreviousFrequency) {
    ASSERT_EQ(Set(IOCTL_LXQ745_SET_FREQUENCY, {433'000'000, 0, 0}).status, kStatusSuccess);
    ASSERT_EQ(Set(IOCTL_LXQ745_SET_POWER, {0}).Word(0), 1u);
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_POWER), 0u);
    ASSERT_EQ(Set(IOCTL_LXQ745_SET_ATTEN, {1}).status, kStatusSuccess);  // recorded while off
    EXPECT_FALSE(transport->Pushes().back().reachedReceiver);

    // The wait is measured on the fixture's fake clock, so at least 200 ms must pass on it across
    // the power-on.
    const auto start = clock.NowMs();
    ASSERT_EQ(Set(IOCTL_LXQ745_SET_POWER, {1}).Word(0), 1u);
    EXPECT_GE(clock.NowMs() - start, 200) << "the card settles before it is retuned";
    EXPECT_EQ(Get(IOCTL_LXQ745_GET_FREQUENCY), 433'000'000u);
    const TunerState held = transport->Receiver();
    EXPECT_EQ(std::memcmp(&held, &device->State().current, sizeof held), 0);
    EXPECT_EQ(held.bandWord & kBandWordAttenuatorOff, 0) << "the setting made while off reached the card";
    // A one-byte LED pattern request is refused on the card.
    EXPECT_EQ(Call(IOCTL_LXQ745_SET_LED_PATTERN, {5}, 0).status, kStatusInvalidParameter);
}

TEST(SignalLevel, TableEdgesAndCalibrationCorners) {
    LX_Q7_EEPROM image = RecordingTransport::StandInImage("X");
    image.rssiReference = 0;  // no scaling of a, so the table edges show
    const std::int32_t h = image.agcStart - 3;
    image.options = kOptGain;
    EXPECT_EQ(driver::LevelFromDetector(image, 0, false, 4, h).level, -1145) << "a on a row uses it as lower bound";
    // Readings past the top of the table, 9999 here and 12000 below, both give -800, with kOptGain
    // and without it.
    EXPECT_EQ(driver::LevelFromDetector(image, 0, false, 9999, h).level, -800);
    image.options = 0;
    EXPECT_EQ(driver::LevelFromDetector(image, 0, false, 12000, h).level, -800);
    EXPECT_EQ(driver::LevelFromDetector(image, 0, false, 5, h + 5).level, -1180) << "no AGC correction at or above h";
    const auto pair = driver::LevelFromDetector(image, 1, false, 5, 100);
    EXPECT_EQ(pair.detectorPair, 5u | 104u << 16) << "AGC mode 1 corrects b before it is recorded";

    image.agcMid = image.agcEnd = 700;  // a collapsed AGC range must not divide by zero
    EXPECT_EQ(driver::LevelFromDetector(image, 0, false, 5, 700).level, -1180 + image.dropLevel + 50 + 870);
    EXPECT_EQ(driver::LevelFromDetector(image, 0, true, 650, 0).level, ((650 * 566 / 650 - 450) * 1724) / 1000 - 700);
}

// CardStrobeMask turns the set of written fields into the card's strobe mask, and a set of fields
// gives the OR of what each field gives. For example, SecondControl with Reference and Gain16
// gives 9, because Gain16's 1 already lies within that 9, while MainFraction with SecondControl
// gives 15.
TEST(CardStrobe, FieldGroupsCombineBitByBit) {
    struct Case {
        driver::FieldMask written;
        std::uint8_t mask;
    } cases[] = {
        {0, 0},
        {Bit(TunerField::Gain16), 1},
        {Bit(TunerField::SecondFraction), 9},
        {Bit(TunerField::SecondControl) | Bit(TunerField::Gain20), 9},
        {Bit(TunerField::SecondControl) | Bit(TunerField::Reference) | Bit(TunerField::Gain16), 9},
        {Bit(TunerField::MainFraction) | Bit(TunerField::SecondControl), 15},
        {Bit(TunerField::Dwell), 15},
    };
    // The field mask is printed on failure.
    for (const Case& c : cases) EXPECT_EQ(driver::CardStrobeMask(c.written), c.mask) << c.written;
}

} // namespace
} // namespace lxq::host
