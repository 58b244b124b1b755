// A panel started while the driver host sleeps: its receivers do not answer, so the start lists
// none (never the demonstration receiver once for each) and asks the user through the
// no-receiver dialog, while the library's debug output says why; it neither ends by itself nor
// opens anything. "Try again" after the wake lists both receivers, and the one chosen opens.

#include "app/forms/TNoRecForm.h"
#include "app/forms/TOpenForm.h"
#include "tests/system/FrontPanelRig.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lxq::systemtest {
namespace {

using plat::comp::TCustomForm;
using plat::comp::TModalResult;

class AsleepAtStart : public FrontPanelSystem {
protected:
    AsleepAtStart() { setenv("LXQ745_DEBUG_OUTPUT", Scratch("debug.txt").c_str(), 1); }
    ~AsleepAtStart() override {
        form.reset(); // before the host goes
        sleepyHost_.reset();
        unsetenv("LXQ745_DEBUG_OUTPUT");
    }
    std::string DebugOutput() const {
        std::ifstream file(Scratch("debug.txt"));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    Folder hostFolder_;
    std::unique_ptr<DriverHost> sleepyHost_;
};

TEST_F(AsleepAtStart, TheStartAsksTheUserAndFindsTheReceiversAfterTheWake) {
    sleepyHost_ = std::make_unique<DriverHost>("serial,pci", "noise -130\n", hostFolder_);
    ASSERT_EQ(Control({"sleep"}), 0);

    std::vector<std::string> shown;
    bool woken = false;
    std::string debugWhileAsleep;
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    form = std::make_unique<TQ7form>(nullptr, std::vector<std::string>{"/sd"});
    form->ShowMessageBox = [this](const std::string& text, const std::string&, std::uint32_t) {
        boxes.push_back(text);
        return 1;
    };
    form->Q7->SetCalFile(Scratch("absent.cal"));
    form->RunModal = [&](TCustomForm& dialog) -> TModalResult {
        shown.push_back(dialog.ClassName());
        if (shown.back() == "TOpenForm") return plat::comp::mrOk; // "Select": the first receiver
        if (shown.back() != "TNoRecForm" || std::chrono::steady_clock::now() > giveUpAt)
            return plat::comp::mrCancel;
        if (!woken) {
            // The user wakes the computer, then answers "Try again". The receivers may take a
            // moment to answer after the wake: until then the dialog comes again.
            debugWhileAsleep = DebugOutput();
            woken = true;
            EXPECT_EQ(Control({"wake"}), 0);
        }
        return TNoRecForm::kTryAgain;
    };
    form->DoCreate();

    ASSERT_FALSE(shown.empty()) << "the start does not end without a word";
    EXPECT_EQ(shown.front(), "TNoRecForm") << "asleep, no receiver is listed";
    EXPECT_NE(debugWhileAsleep.find("does not answer (asleep"), std::string::npos) << debugWhileAsleep;
    EXPECT_EQ(shown.back(), "TOpenForm") << "after the wake both receivers are listed";
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) EXPECT_EQ(shown[i], "TNoRecForm");
    EXPECT_FALSE(form->Quitting());
    EXPECT_FALSE(form->Q7->Demo()) << "the host's receiver, not the demonstration one";
    EXPECT_NE(form->Q7->Handle(), 0);
}

} // namespace
} // namespace lxq::systemtest
