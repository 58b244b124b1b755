// The front panel program told to show itself on a display it cannot reach: it says so and ends,
// rather than play and scan with no window to stop it.

#include "tests/system/SystemRig.h"

#include <poll.h>
#include <unistd.h>

namespace lxq::systemtest {
namespace {

TEST(PanelDisplay, AnUnreachableDisplayEndsThePanelWithAReason) {
    struct Case {
        const char* backend; // LXQ_WIN_BACKEND ("LXQ_WIN_BACKEND" alone: unset)
        const char* reason;
    };
    const Case cases[] = {
        {"LXQ_WIN_BACKEND=x11", "lxq745: cannot open the X display \":9317\""},
        {"LXQ_WIN_BACKEND", "lxq745: cannot open the X display \":9317\""},
        {"LXQ_WIN_BACKEND=x1l", "lxq745: no window back end is called \"x1l\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backend);
        Folder folder;
        lxq_test::ChildSetup setup;
        setup.args = {"lxq745"};
        setup.output = false;
        setup.errors = true;
        setup.deathSignal = SIGKILL;
        // Display 9317: no X server of this machine has that number.
        setup.environment = {c.backend, "DISPLAY=:9317", "XDG_CONFIG_HOME=" + folder.File("config"),
                             "XDG_DOCUMENTS_DIR=" + folder.File("documents"), "LXQ745_AUDIO=file",
                             "LXQ745_AUDIO_OUT=" + folder.File("audio.wav")};
        lxq_test::ChildProgram panel(std::move(setup));
        std::optional<int> status;
        ASSERT_TRUE(lxq_test::Eventually([&] { return (status = panel.Ended()).has_value(); }, std::chrono::seconds(5)))
            << "the panel still runs with no window";
        EXPECT_EQ(lxq_test::ChildProgram::ExitCode(*status), 1);
        std::string errors;
        char chunk[4096];
        for (ssize_t n; (n = read(panel.Errors(), chunk, sizeof chunk)) > 0;) errors.append(chunk, static_cast<std::size_t>(n));
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        EXPECT_FALSE(std::filesystem::exists(folder.File("audio.wav"))) << "nothing played";
    }
}

} // namespace
} // namespace lxq::systemtest
