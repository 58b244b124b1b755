// Two receivers of one host, each tuned to a station of its own tone: the panel on the PCI
// receiver plays its own station, never the one that the serial receiver beside it hears. Both
// deliver their IF through the host's virtual sound card, the serial receiver's pin first, so
// the demodulator hears the PCI receiver only if it records from that receiver's own pin.

#include "app/controls/TmySMeter.h"
#include "tests/system/FrontPanelRig.h"
#include "tests/system/ToneAnalysis.h"

#include <cstring>
#include <optional>

namespace lxq::systemtest {
namespace {

constexpr std::uint32_t kPanelStationHz = 145'000'000; // 1 kHz tone
constexpr std::uint32_t kOtherStationHz = 145'100'000; // 600 Hz tone

class OwnReceiverSound : public FrontPanelSystem {
protected:
    ~OwnReceiverSound() override {
        if (other_ > 0) close_(other_);
    }

    // Before the panel starts, another user of the library (this process, as a second program
    // would) holds the serial receiver, powered and tuned to the other station.
    void HostReady() override {
        api_.emplace(); // loaded now, as a program started after the host: it finds the receivers
        auto open = api_->Get<std::int32_t(std::int32_t)>("OpenRadioDevice");
        auto info = api_->Get<std::int32_t(std::int32_t, void*)>("GetInfo");
        auto power = api_->Get<std::int32_t(std::int32_t, std::int32_t)>("SetPower");
        auto tune = api_->Get<std::int32_t(std::int32_t, std::uint32_t)>("SetFrequency");
        close_ = api_->Get<std::int32_t(std::int32_t)>("CloseRadioDevice");
        ASSERT_TRUE(open && info && power && tune && close_);
        other_ = open(0); // the first free receiver: the serial one, plugged first
        ASSERT_GE(other_, 1);
        RADIO_INFO_SHORT record{};
        record.size = 42;
        ASSERT_EQ(info(other_, &record), 1);
        ASSERT_NE(std::string(record.model, strnlen(record.model, sizeof record.model)).find("SER"), std::string::npos);
        ASSERT_EQ(power(other_, 1), 1);
        ASSERT_EQ(tune(other_, kOtherStationHz), 1);
    }

private:
    std::optional<ApiLibrary> api_;
    std::int32_t (*close_)(std::int32_t) = nullptr;
    std::int32_t other_ = 0;
};

TEST_F(OwnReceiverSound, APanelOnThePciReceiverPlaysItsOwnStationNotTheSerialReceivers) {
    Start("serial,pci",
          "noise -130\n"
          "station 145000000 -80 am tone=1000 depth=0.5\n"
          "station 145100000 -80 am tone=600 depth=0.5\n",
          {"/#SIMP0001"});
    ASSERT_NE(form->Q7->GetProductName().find("PCI"), std::string::npos) << form->Q7->GetProductName();
    Mode("AM");
    Tune(kPanelStationHz);
    // Tuned once the meter reads the station; then a second of what the loudspeaker played for the
    // demodulator to settle, and half a second to listen to, counted in what was played.
    RunLooking(20000, 20, [&] { return std::abs(form->mySMeter->Position() - -80.0) <= 2.0; });
    const std::vector<std::int16_t> heard = PlayedAfterASecond(24000);
    ASSERT_EQ(heard.size(), 24000u) << "the loudspeaker plays";
    const ToneFit fit = FitTone(heard, 48000, 200, 4000);
    EXPECT_NEAR(fit.hz, 1000.0, 1.0) << "the PCI receiver's station, not the serial receiver's 600 Hz";
    EXPECT_GE(fit.sinadDb, 30.0) << "and nothing of the other station";
}

} // namespace
} // namespace lxq::systemtest
