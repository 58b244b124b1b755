#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/win/BackendChoice.h"

namespace plat::win {
namespace {

TEST(BackendChoice, HeadlessIsTheDefaultAndTheEnvironmentDecides) {
    EXPECT_EQ(CurrentBackendKind(), BackendKind::Headless);
    setenv("LXQ_WIN_BACKEND", "headless", 1);
    setenv("DISPLAY", ":0", 1);
    EXPECT_EQ(StartBackend(true), BackendKind::Headless) << "the environment overrides the program's wish";
    unsetenv("LXQ_WIN_BACKEND");
    unsetenv("DISPLAY");
    EXPECT_EQ(StartBackend(true), BackendKind::Headless) << "no display to prefer";
    EXPECT_EQ(StartBackend(false), BackendKind::Headless);
}

// A display wanted, by name or by DISPLAY, that cannot be opened, and a back end nobody knows: no
// back end, and a reason; the headless one stays in place for whatever the program does next.
TEST(BackendChoice, ADisplayThatCannotBeOpenedIsRefusedNotReplaced) {
    struct Case {
        const char* backend; // LXQ_WIN_BACKEND, null: unset
        bool preferDisplay;
        const char* reason;
    };
    const Case cases[] = {
        {"x11", false, "cannot open the X display \":9317\""},
        {"x11", true, "cannot open the X display \":9317\""},
        {nullptr, true, "cannot open the X display \":9317\""},
        {"X11 ", true, "no window back end is called \"X11 \""},
        {"wayland", false, "no window back end is called \"wayland\""},
    };
    setenv("DISPLAY", ":9317", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backend ? c.backend : "(unset)");
        if (c.backend) setenv("LXQ_WIN_BACKEND", c.backend, 1);
        else unsetenv("LXQ_WIN_BACKEND");
        std::string error;
        EXPECT_EQ(StartBackend(c.preferDisplay, &error), std::nullopt);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(CurrentBackendKind(), BackendKind::Headless);
    }
    unsetenv("LXQ_WIN_BACKEND");
    unsetenv("DISPLAY");
}

} // namespace
} // namespace plat::win
