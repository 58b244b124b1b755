// What the front panel asks of a window manager, as the manager receives it: under a manager of
// the test's own that frames each window a while after it asked to be mapped, the panel's windows
// coming and going (the panel itself, the Recall list opened and closed, the message box of a
// computer's sleep and the demodulator's restart at the wake) bring no restack and no activation
// about a window the manager does not manage, and no restack to where the window lies already.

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

TEST(ManagerRequests, NoRestackOrActivationAboutAWindowTheManagerDoesNotManage) {
    plat::sys::test::ScopedChannelNamespace ns{"manager-requests"};
    Folder folder;
    XServer server;
    if (server.Name().empty()) GTEST_SKIP() << "no Xvfb to run the desktop on";
    DriverHost host{"usb", "noise -125\nstation 1000000 -60 am tone=1000 depth=0.5\n", folder};
    PrepareHome(folder.Path(), BuildFolder());
    DesktopUser user(server.Name());
    ASSERT_NE(user.display(), nullptr);
    RecordingManager manager(server.Name());
    ASSERT_TRUE(Eventually([&] { return user.EwmhManagerRuns(); }));

    lxq_test::ChildProgram panelProcess(PanelOnDesktop(server.Name(), folder.Path(), folder.File("run.wav")));
    const auto debugOutput = [&] {
        std::stringstream text;
        text << std::ifstream(folder.File("debug-output.txt")).rdbuf();
        return text.str();
    };
    Window panel = 0;
    ASSERT_TRUE(Eventually(
        [&] {
            panel = user.Find(kPanelTitle);
            return user.Viewable(panel) && user.Managed(panel);
        },
        std::chrono::seconds(60)))
        << debugOutput();
    ASSERT_TRUE(Eventually([&] { return debugOutput().find("Panel is ready") != std::string::npos; },
                           std::chrono::seconds(60)))
        << debugOutput();

    // The Recall list, opened by its key with the pointer on the panel (the keyboard follows the
    // pointer: this manager gives no focus), and closed by the manager's close button.
    DesktopHand hand(user);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("the Recall list, round " + std::to_string(round));
        int x = 0, y = 0;
        ASSERT_TRUE(user.Origin(panel, x, y));
        if (!user.MovePointer(x + 40, y + 430)) GTEST_SKIP() << "no XTEST library";
        Window recall = 0;
        for (int tries = 0; tries < 6 && !recall; ++tries) {
            ASSERT_TRUE(user.Type(XK_r));
            Eventually([&] { return (recall = hand.FindShownStarting(kRecallTitle)) != 0; }, std::chrono::seconds(5));
        }
        ASSERT_NE(recall, 0u) << "the Recall list opens; debug output:\n" << debugOutput();
        ASSERT_TRUE(Eventually([&] { return user.Managed(recall); })) << "framed";
        user.Close(recall);
        // Closed, and let go by the manager before the next round opens it again.
        ASSERT_TRUE(Eventually([&] { return !user.Viewable(recall) && !user.Managed(recall); })) << "closed";
    }

    // The computer sleeps (a message box tells the receiver went away) and wakes (the
    // demodulator starts again). A sleep is refused until the panel listens for the host's
    // notices (it then lets go of its receiver when told).
    ASSERT_TRUE(Eventually([&] { return Control({"sleep"}) == 0; }, std::chrono::seconds(60))) << "the computer sleeps";
    ASSERT_TRUE(Eventually([&] { return Control({"wake"}) == 0; }, std::chrono::seconds(30)));
    ASSERT_TRUE(Eventually(
        [&] {
            const std::string said = debugOutput();
            const auto first = said.find("Started ");
            return first != std::string::npos && said.find("Started ", first + 1) != std::string::npos;
        },
        std::chrono::seconds(60)))
        << "the demodulator started again; debug output:\n" << debugOutput();

    panelProcess.Signal(SIGTERM);
    std::optional<int> status;
    ASSERT_TRUE(Eventually([&] { return (status = panelProcess.Ended()).has_value(); }, std::chrono::seconds(60)));
    EXPECT_EQ(lxq_test::ChildProgram::ExitCode(*status), 0);

    EXPECT_GE(manager.Framed(), 3) << "the panel and the Recall list, twice";
    EXPECT_GT(manager.AboutManaged(), 0) << "the manager heard the panel's requests";
    std::string about;
    for (const std::string& line : manager.AboutUnmanaged()) about += "\n  " + line;
    EXPECT_TRUE(manager.AboutUnmanaged().empty()) << "requests about windows the manager did not manage:" << about;
    std::string forNothing;
    for (const std::string& line : manager.AskingForNothing()) forNothing += "\n  " + line;
    EXPECT_TRUE(manager.AskingForNothing().empty()) << "restacks to where the window lay already:" << forNothing;
}

} // namespace
} // namespace lxq::systemtest::managerrequests
