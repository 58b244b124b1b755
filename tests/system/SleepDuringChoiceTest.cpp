// The computer sleeps and wakes (the driver host's own sleep, as `lxq745ctl` makes it) while the
// front panel's start-up asks which receiver to open: "Select radio to open" with two receivers
// on the host, or the no-receiver dialog while none is plugged. Nothing is opened or started
// behind the dialog, however long it stays after the wake; the receiver then chosen opens, the
// demodulator starts on it without a word (neither "The demodulator failed to start." nor the
// plug-in's own refusal of the receiver) and plays its station, and the squelch types and the
// AFC can be used.

#include "app/controls/TstListBox.h"
#include "app/controls/TstSpeedButton.h"
#include "app/forms/TNoRecForm.h"
#include "app/forms/TOpenForm.h"
#include "platform/components/TLabel.h"
#include "tests/system/FrontPanelRig.h"
#include "tests/system/PluginWindows.h"
#include "tests/system/ToneAnalysis.h"

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace lxq::systemtest {
namespace {

using plat::comp::TCustomForm;
using plat::comp::TModalResult;

constexpr const char* kScene = "noise -125\nstation 1000000 -60 am tone=1000 depth=0.5\n";
constexpr const char* kPluginRefusal = "KVR Fatal Error";

// The plug-in's boxes run a loop of their own; one that refuses the receiver is noted and closed
// (as its close box would), so that a panel that shows it goes on to be looked at.
std::vector<std::string>* gPluginBoxes = nullptr;
plat::win::Hwnd gPanel = 0;
void CloseRefusalBox(plat::win::Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) {
    if (!gPluginBoxes || gPanel == 0 || !plat::win::IsWindow(gPanel)) return;
    if (const plat::win::Hwnd box = WindowTitled(gPanel, kPluginRefusal)) {
        gPluginBoxes->push_back(kPluginRefusal);
        plat::win::PostMessage(box, plat::win::WM_CLOSE, 0, 0);
    }
}

class SleepDuringChoice : public FrontPanelSystem {
protected:
    ~SleepDuringChoice() override {
        if (watch_ != 0) plat::win::KillTimer(0, watch_);
        gPluginBoxes = nullptr;
        gPanel = 0;
        if (form) form->KVR->StopAll();
        form.reset(); // before the host goes
        receivers_.reset();
    }

    void StartHost(const std::string& variants) {
        receivers_ = std::make_unique<DriverHost>(variants, kScene, hostFolder_);
    }
    // `lxq745ctl <verb>` while the panel's loop runs (the dialog's, here): the host tells the
    // panel before it sleeps and once it is awake.
    int HostPower(const std::vector<std::string>& args) {
        auto done = std::async(std::launch::async, [args] { return Control(args); });
        Run(15000, [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return done.get();
    }
    // Sleep and wake while a dialog shows, then the dialog stays up longer than the wait a wake
    // gives the driver: whatever the wake would do behind it has happened by then.
    void SleepAndWake() {
        // The panel asks for the host's notices as it starts, without waiting for the answer.
        Run(10000, [this] { return form->HearsHostPowerEvents(); });
        EXPECT_TRUE(form->HearsHostPowerEvents());
        EXPECT_EQ(HostPower({"sleep"}), 0) << "the computer sleeps";
        Run(500);
        EXPECT_EQ(HostPower({"wake"}), 0);
        Run(7000);
        openedBehind_ = openedBehind_ || form->Q7->Handle() != 0;
    }
    // The panel starts, each dialog answered by `answer`, the plug-in's boxes watched.
    void StartPanel(std::function<TModalResult(TCustomForm&)> answer) {
        form = std::make_unique<TQ7form>(nullptr, std::vector<std::string>{"/l"});
        form->ShowMessageBox = [this](const std::string& text, const std::string&, std::uint32_t) {
            boxes.push_back(text);
            return 1;
        };
        form->Q7->SetCalFile(Scratch("absent.cal"));
        form->RunModal = [this, answer = std::move(answer)](TCustomForm& dialog) {
            shown.push_back(dialog.ClassName());
            // The notice that waits for a receiver to come back ends by itself once it is
            // there: it runs as the program runs it.
            if (shown.back() == "TDiscForm") return dialog.ShowModal();
            return answer(dialog);
        };
        gPluginBoxes = &pluginBoxes_;
        gPanel = form->Handle();
        watch_ = plat::win::SetTimer(0, 0, 100, &CloseRefusalBox);
        form->DoCreate();
    }
    // What the user meets once the panel has started on the receiver whose product name holds
    // `product`.
    void ExpectThePanelPlaysOn(const std::string& product) {
        ASSERT_FALSE(form->Quitting()) << "the start ended";
        EXPECT_FALSE(openedBehind_) << "a receiver was opened behind the dialog";
        EXPECT_FALSE(form->Q7->Demo()) << "the host's receiver, not the demonstration one";
        EXPECT_NE(form->Q7->GetProductName().find(product), std::string::npos)
            << "the receiver chosen, not " << form->Q7->GetProductName();
        Run(300);
        for (const std::string& box : boxes) EXPECT_EQ(box.find("failed to start"), std::string::npos) << box;
        EXPECT_TRUE(pluginBoxes_.empty()) << "the plug-in refused the receiver";
        EXPECT_EQ(form->KVR->RunningPlugins().size(), 1u) << "the demodulator runs";
        EXPECT_TRUE(plat::win::IsWindow(form->EmbeddedDemodulator())) << "in the panel";
        EXPECT_EQ(form->RestartList(), nullptr) << "the panel is awake";
        EXPECT_TRUE(form->stSpeedButton51->Enabled()) << "AFC greyed";
        const std::pair<const char*, TstSpeedButton*> types[] = {{"Noise", form->stSpeedButton42},
                                                                 {"Voice", form->stSpeedButton43},
                                                                 {"CTCSS", form->stSpeedButton44},
                                                                 {"DCS", form->stSpeedButton45}};
        for (const auto& [caption, button] : types) EXPECT_TRUE(button->Enabled()) << caption << " greyed";
        const std::vector<std::int16_t> heard = PlayedAfterASecond(24000);
        ASSERT_FALSE(heard.empty()) << "the loudspeaker plays";
        EXPECT_NEAR(FitTone(heard, 48000, 200, 4000).hz, 1000.0, 2.0) << "the station's tone";
    }

    std::vector<std::string> shown;
    bool openedBehind_ = false;

private:
    Folder hostFolder_;
    std::unique_ptr<DriverHost> receivers_;
    std::vector<std::string> pluginBoxes_;
    std::uintptr_t watch_ = 0;
};

TEST_F(SleepDuringChoice, SelectDialogTheReceiverChosenAfterASleepAndWakePlays) {
    StartHost("pci,usb"); // the USB receiver second in the list
    std::string chosen;
    StartPanel([&](TCustomForm& dialog) -> TModalResult {
        auto* select = dynamic_cast<TOpenForm*>(&dialog);
        if (!select) return plat::comp::mrCancel;
        SleepAndWake();
        select->stListBox1->SetItemIndex(1);
        select->stListBox1Click(select->stListBox1);
        // "Product name: <name>\nMin freq: ..."
        const std::string shownText = select->Label1->Caption();
        const std::size_t from = shownText.find(": ") + 2;
        chosen = shownText.substr(from, shownText.find('\n') - from);
        return plat::comp::mrOk; // "Select"
    });
    EXPECT_EQ(shown, std::vector<std::string>{"TOpenForm"});
    ASSERT_NE(chosen.find("USB"), std::string::npos) << "the second receiver listed: " << chosen;
    ExpectThePanelPlaysOn(chosen);
}

// No receiver plugged: the no-receiver dialog shows; the computer sleeps and wakes, the user
// plugs the receiver in and answers "Try again". The one receiver found opens without asking.
TEST_F(SleepDuringChoice, NoReceiverDialogTheReceiverPluggedAfterASleepAndWakePlays) {
    StartHost("usb");
    ASSERT_EQ(Control({"unplug", "sim-usb0"}), 0);
    bool plugged = false;
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    StartPanel([&](TCustomForm& dialog) -> TModalResult {
        if (dialog.ClassName() != std::string("TNoRecForm") || std::chrono::steady_clock::now() > giveUpAt)
            return plat::comp::mrCancel;
        if (!plugged) {
            SleepAndWake();
            EXPECT_EQ(Control({"plug", "sim-usb", "sim-usb0"}), 0);
            plugged = true;
        } else {
            Run(200); // the receiver just plugged may take a moment to be listed
        }
        return TNoRecForm::kTryAgain;
    });
    ASSERT_TRUE(plugged);
    for (const std::string& dialog : shown) EXPECT_EQ(dialog, "TNoRecForm");
    ExpectThePanelPlaysOn("USB");
}

} // namespace
} // namespace lxq::systemtest
