// Where the front panel keeps its window is where the window manager settled it: under a manager
// of the test's own that shows a minimise and a restore as the frame shrinking to a spot at the
// bottom of the screen and growing back, and tells the window its place while the frame is on its
// way, the panel minimised and restored three times comes back where it was, and saves that place.

#include "tests/system/SystemRig.h"

// Last: Xlib defines macros (None, Status...) that must not reach the program's headers.
#include "tests/system/desktop/AnimatingManager.h"
#include "tests/system/desktop/Desktop.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace lxq::systemtest::desktopplaces {
namespace {

using namespace lxq::desktoptest;

constexpr const char* kPanelTitle = "Talvenor Q745e - #SIMU0001";

int SavedInteger(const std::string& text, const std::string& key) {
    const auto at = text.find("\n" + key + "=");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size() + 2);
}

TEST(DesktopPlaces, MinimiseAndRestoreAnimationsLeaveThePanelWhereTheManagerKeepsIt) {
    plat::sys::test::ScopedChannelNamespace ns{"desktop-places"};
    Folder folder;
    XServer server;
    if (server.Name().empty()) GTEST_SKIP() << "no Xvfb to run the desktop on";
    DriverHost host{"usb", "noise -125\nstation 1000000 -60 am tone=1000 depth=0.5\n", folder};
    PrepareHome(folder.Path(), BuildFolder());
    DesktopUser user(server.Name());
    ASSERT_NE(user.display(), nullptr);
    AnimatingManager manager(server.Name());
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
    // Its start ends by showing it: a minimise before that is undone.
    ASSERT_TRUE(Eventually([&] { return debugOutput().find("Panel is ready") != std::string::npos; },
                           std::chrono::seconds(60)))
        << debugOutput();

    int x0 = 0, y0 = 0;
    ASSERT_TRUE(user.Origin(panel, x0, y0));
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("minimise and restore, round " + std::to_string(round));
        user.Iconify(panel);
        ASSERT_TRUE(Eventually([&] {
            return user.WmState(panel) == IconicState && !user.Viewable(panel) && manager.Animations() == 2 * round - 1;
        })) << "minimised";
        user.Restore(panel);
        ASSERT_TRUE(Eventually([&] {
            return user.WmState(panel) == NormalState && user.Viewable(panel) && manager.Animations() == 2 * round;
        })) << "restored";
        int x = 0, y = 0;
        EXPECT_TRUE(Eventually([&] { return user.Origin(panel, x, y) && x == x0 && y == y0; }))
            << "the panel comes back at " << x << "," << y << ", not where it was: " << x0 << "," << y0;
    }

    panelProcess.Signal(SIGTERM);
    std::optional<int> status;
    ASSERT_TRUE(Eventually([&] { return (status = panelProcess.Ended()).has_value(); }, std::chrono::seconds(60)));
    EXPECT_EQ(lxq_test::ChildProgram::ExitCode(*status), 0);
    std::stringstream saved;
    saved << std::ifstream(folder.File("documents/Talvenor/Q745/LXQ745.ini")).rdbuf();
    EXPECT_EQ(SavedInteger(saved.str(), "Left"), x0) << saved.str();
    EXPECT_EQ(SavedInteger(saved.str(), "Top"), y0) << saved.str();
}

} // namespace
} // namespace lxq::systemtest::desktopplaces
