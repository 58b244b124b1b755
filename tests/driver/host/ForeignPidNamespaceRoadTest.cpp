// A driver host started in a pid namespace of its own (as in a container) reads every client's
// process id as 0: it cannot tell programs apart by their process, so each connection stands for
// its caller alone. Two programs must never own one receiver through it.

#include "api/DeviceControl.h"
#include "platform/sys/DeviceChannel.h"

#include "tests/driver/host/ChildHost.h"
#include "tests/platform/sys/ScopedChannelNamespace.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace lxq::host::foreign_pid_road {
namespace {

using host::test::ChildHost;
namespace test = host::test;

constexpr std::uint32_t kStatusDeviceBusy = 0x80000011;

TEST(ForeignPidNamespace, ProgramsTheHostCannotSeeNeverOwnOneReceiverTogether) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a pid namespace of its own";
    if (test::RunToEnd({"PATH:unshare", "--pid", "--fork", "true"}).status != 0)
        GTEST_SKIP() << "the kernel refuses a pid namespace here";
    plat::sys::test::ScopedChannelNamespace ns{"pidns"};
    // unshare stays as the host's parent outside; when it ends, the host is told to stop.
    ChildHost host({"PATH:unshare", "--pid", "--fork", "--kill-child=SIGTERM", test::ProgramFolder() + "/lxq745d",
                    "--device", "test:rx"});
    const std::string path = plat::sys::ListDeviceInterfaces().at(0);

    plat::sys::DeviceHandle first;
    ASSERT_EQ(first.Open(path), 0u);
    const auto other = test::RunToEnd({"lxq745_open_probe", path});
    EXPECT_EQ(other.out, "80000011\n") << "another program while the first owns the receiver";
    // The host cannot tell this process's second connection from another program's either.
    plat::sys::DeviceHandle second;
    EXPECT_EQ(second.Open(path), kStatusDeviceBusy);
    // The owner's own handle still serves.
    std::uint64_t bytes = 0;
    EXPECT_EQ(first.Control(lxq::IOCTL_LXQ745_IS_CONNECTED, nullptr, 0, nullptr, 0, 0, &bytes), 0u);
    EXPECT_EQ(bytes, 1u);

    first.Close();
    EXPECT_TRUE(lxq_test::Eventually([&] { return test::RunToEnd({"lxq745_open_probe", path}).out == "00000000\n"; }))
        << "the receiver is free once its owner closed it";
    host.Kill();
}

} // namespace
} // namespace lxq::host::foreign_pid_road
