#pragma once
// Two programs started at the same moment, as users start them.

#include "tests/api/PeerProcess.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <utility>

namespace lxq::api::testing {

// Two programs started at once, `trials` times, each asking its peer `verb` with its own serial
// number (SIMU0001 and SIMS0001): how many times both got a receiver, and not the same one. The
// last to quit takes the table with it, so every trial starts with a load that finds the table new.
inline int BothOpenTheirOwn(const std::string& verb, int trials = 20) {
    int bothOpened = 0;
    for (int trial = 0; trial < trials; ++trial) {
        auto start = [&verb](const char* serial) {
            return std::async(std::launch::async, [&verb, serial] {
                auto peer = std::make_unique<Peer>();
                const long long index = peer->Ask(verb + " " + serial);
                return std::make_pair(std::move(peer), index);
            });
        };
        auto usb = start("SIMU0001");
        auto serial = start("SIMS0001");
        auto [usbPeer, usbIndex] = usb.get();
        auto [serialPeer, serialIndex] = serial.get();
        EXPECT_GT(usbIndex, 0) << verb << ", trial " << trial;
        EXPECT_GT(serialIndex, 0) << verb << ", trial " << trial;
        EXPECT_NE(usbIndex, serialIndex);
        bothOpened += usbIndex > 0 && serialIndex > 0 && usbIndex != serialIndex;
        usbPeer->Quit();
        serialPeer->Quit();
    }
    return bothOpened;
}

} // namespace lxq::api::testing
