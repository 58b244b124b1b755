// What the front panel asks of a window manager, as the manager receives it. Under a manager of
// the test's own that frames each window a while after it asked to be mapped, and gives a
// minimised window back slowly: the panel's windows coming and going (the panel itself, the Recall
// list opened and closed, the message box of a computer's sleep and the demodulator's restart at
// the wake, the panel minimised and restored with the list open) bring no restack and no
// activation about a window the manager does not manage, no restack to where the window lies
// already, and no map request of a window the manager gives back.

#include "tests/system/SystemRig.h"

// Last: Xlib defines macros (None, Status...) that must not reach the program's headers.
#include "tests/system/desktop/Desktop.h"
#include "tests/system/desktop/RecordingManager.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace lxq::systemtest::managerrequests {
namespace {

using namespace lxq::desktoptest;

constexpr const char* kPanelTitle = "Talvenor Q745e - #SIMU0001";
constexpr const char* kRecallTitle = "Recall frequency";
constexpr const char* kStoreTitle = "Store frequency";

class ManagerRequests : public ::testing::Test {
protected:
    // The manager (taking the windows a window owns along as it minimises it, or not) and the
    // panel started, shown and framed. A fatal failure or a skip ends the test.
    void Start(bool managerTakesOwnedWindowsAlong) {
        if (server_.Name().empty()) GTEST_SKIP() << "no Xvfb to run the desktop on";
        PrepareHome(folder_.Path(), BuildFolder());
        user_.emplace(server_.Name());
        ASSERT_NE(user_->display(), nullptr);
        hand_.emplace(*user_);
        manager_.emplace(server_.Name(), managerTakesOwnedWindowsAlong);
        ASSERT_TRUE(Eventually([&] { return user_->EwmhManagerRuns(); }));
        panelProcess_.emplace(PanelOnDesktop(server_.Name(), folder_.Path(), folder_.File("run.wav")));
        ASSERT_TRUE(Eventually(
            [&] {
                panel_ = user_->Find(kPanelTitle);
                return user_->Viewable(panel_) && user_->Managed(panel_);
            },
            std::chrono::seconds(60)))
            << DebugOutput();
        ASSERT_TRUE(Eventually([&] { return DebugOutput().find("Panel is ready") != std::string::npos; },
                               std::chrono::seconds(60)))
            << DebugOutput();
    }

    std::string DebugOutput() const {
        std::stringstream text;
        text << std::ifstream(folder_.File("debug-output.txt")).rdbuf();
        return text.str();
    }

    // The Recall list, opened by its key with the pointer on the panel (the keyboard follows the
    // pointer: this manager gives no focus), once the manager framed it.
    Window OpenRecall() {
        int x = 0, y = 0;
        EXPECT_TRUE(user_->Origin(panel_, x, y));
        if (!user_->MovePointer(x + 40, y + 430)) {
            ADD_FAILURE() << "no XTEST library";
            return 0;
        }
        Window recall = 0;
        for (int tries = 0; tries < 6 && !recall; ++tries) {
            if (!user_->Type(XK_r)) break;
            Eventually([&] { return (recall = hand_->FindShownStarting(kRecallTitle)) != 0; }, std::chrono::seconds(5));
        }
        EXPECT_NE(recall, 0u) << "the Recall list opens; debug output:\n" << DebugOutput();
        EXPECT_TRUE(recall && Eventually([&] { return user_->Managed(recall); })) << "framed";
        return recall;
    }

    // The panel ended, and what the manager heard judged.
    void StopAndJudge(int framedAtLeast) {
        panelProcess_->Signal(SIGTERM);
        std::optional<int> status;
        ASSERT_TRUE(Eventually([&] { return (status = panelProcess_->Ended()).has_value(); }, std::chrono::seconds(60)));
        EXPECT_EQ(lxq_test::ChildProgram::ExitCode(*status), 0);

        EXPECT_GE(manager_->Framed(), framedAtLeast);
        std::string about;
        for (const std::string& line : manager_->AboutUnmanaged()) about += "\n  " + line;
        EXPECT_TRUE(manager_->AboutUnmanaged().empty()) << "requests about windows the manager did not manage:" << about;
        std::string forNothing;
        for (const std::string& line : manager_->AskingForNothing()) forNothing += "\n  " + line;
        EXPECT_TRUE(manager_->AskingForNothing().empty())
            << "requests for what the manager did or does already:" << forNothing;
    }

    plat::sys::test::ScopedChannelNamespace ns_{"manager-requests"};
    Folder folder_;
    XServer server_;
    DriverHost host_{"usb", "noise -125\nstation 1000000 -60 am tone=1000 depth=0.5\n", folder_};
    std::optional<DesktopUser> user_;
    std::optional<DesktopHand> hand_;
    std::optional<RecordingManager> manager_;
    std::optional<lxq_test::ChildProgram> panelProcess_;
    Window panel_ = 0;
};

TEST_F(ManagerRequests, NoRestackOrActivationAboutAWindowTheManagerDoesNotManage) {
    Start(false);
    if (HasFatalFailure() || IsSkipped()) return;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("the Recall list, round " + std::to_string(round));
        const Window recall = OpenRecall();
        if (!recall || HasFailure()) return;
        user_->Close(recall);
        // Closed, and let go by the manager before the next round opens it again.
        ASSERT_TRUE(Eventually([&] { return !user_->Viewable(recall) && !user_->Managed(recall); })) << "closed";
    }

    // The computer sleeps (a message box tells the receiver went away) and wakes (the
    // demodulator starts again). A sleep is refused until the panel listens for the host's
    // notices (it then lets go of its receiver when told).
    ASSERT_TRUE(Eventually([&] { return Control({"sleep"}) == 0; }, std::chrono::seconds(60))) << "the computer sleeps";
    ASSERT_TRUE(Eventually([&] { return Control({"wake"}) == 0; }, std::chrono::seconds(30)));
    ASSERT_TRUE(Eventually(
        [&] {
            const std::string said = DebugOutput();
            const auto first = said.find("Started ");
            return first != std::string::npos && said.find("Started ", first + 1) != std::string::npos;
        },
        std::chrono::seconds(60)))
        << "the demodulator started again; debug output:\n" << DebugOutput();

    StopAndJudge(3); // the panel and the Recall list, twice
    EXPECT_GT(manager_->AboutManaged(), 0) << "the manager heard the panel's requests";
}

// The manager focused the panel and keeps the focus there (it declines the activation the panel
// asks for the Recall list it opened, as one that prevents focus stealing does, or one that has not
// got to it yet): the list is the program's active window, not the desktop's. A key the user types
// now goes where the server sends it, to the panel: S opens the panel's store dialog. Typed to the
// list, it would do nothing.
TEST_F(ManagerRequests, AKeyReachesTheWindowTheManagerLeftTheFocusOn) {
    Start(false);
    if (HasFatalFailure() || IsSkipped()) return;
    XSetInputFocus(user_->display(), panel_, RevertToPointerRoot, CurrentTime);
    XSync(user_->display(), False);
    const Window recall = OpenRecall();
    if (!recall || HasFailure()) return;
    ASSERT_TRUE(user_->KeysGoTo(panel_)) << "this manager moves the focus nowhere";
    ASSERT_TRUE(user_->Type(XK_s));
    Window store = 0;
    EXPECT_TRUE(Eventually([&] { return (store = hand_->FindShownStarting(kStoreTitle)) != 0; }, std::chrono::seconds(15)))
        << "the store dialog opens; debug output:\n" << DebugOutput();
    if (store) {
        ASSERT_TRUE(user_->Type(XK_Escape)); // to the dialog: the panel it disabled passes it on
        EXPECT_TRUE(Eventually([&] { return !user_->Viewable(store); })) << "Escape cancels the store dialog";
    }
    StopAndJudge(3); // the panel, the Recall list and the store dialog
}

// Minimised through the manager's button and given back from the task bar, twice, with the Recall
// list open, under a manager that takes the list along and one that leaves it to the panel: the
// panel follows each (the list goes and comes with it) and asks the manager to map none of the
// windows the manager gives back. Such a request reaches a real manager after whatever the user
// did meanwhile: one that comes after a minimise right after the restore restores the window again.
// (Where the manager takes the list along, nothing outside shows that the panel followed: a panel
// that heard the minimise only after the restore follows neither, and rightly asks nothing.)
class ManagerGivingBack : public ManagerRequests, public ::testing::WithParamInterface<bool> {};

TEST_P(ManagerGivingBack, NoMapRequestOfAWindowTheManagerGivesBack) {
    Start(GetParam());
    if (HasFatalFailure() || IsSkipped()) return;
    const Window recall = OpenRecall();
    if (!recall || HasFailure()) return;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("minimised and restored, round " + std::to_string(round));
        user_->Iconify(panel_);
        ASSERT_TRUE(Eventually([&] { return !user_->Viewable(panel_) && !user_->Viewable(recall); }))
            << "the panel and its list go; debug output:\n" << DebugOutput();
        XMapWindow(user_->display(), panel_); // the task bar's restore, as ICCCM has it
        XFlush(user_->display());
        ASSERT_TRUE(Eventually([&] {
            return user_->WmState(panel_) == NormalState && user_->Viewable(panel_) && user_->Viewable(recall) &&
                   user_->Managed(recall);
        })) << "the panel and its list come back; debug output:\n" << DebugOutput();
    }
    StopAndJudge(2); // the panel and the Recall list (again when the panel took it away)
}

INSTANTIATE_TEST_SUITE_P(Managers, ManagerGivingBack, ::testing::Values(false, true), [](const auto& info) {
    return std::string(info.param ? "TakingOwnedWindowsAlong" : "LeavingOwnedWindowsToTheProgram");
});

} // namespace
} // namespace lxq::systemtest::managerrequests
