#pragma once
// The client side of the driver channel: how a process finds the receivers that the driver host
// `lxq745d` presents, opens one, sends it device-control requests and hears of arrivals and
// removals. The host listens on a SOCK_SEQPACKET socket in the user's private runtime folder
// (UserRuntimeFolder.h), named from the environment variable LXQ745_NS, so parallel tests never
// meet and no other user can listen in the host's place. A client still talks only to a host of
// its own user or root: it checks the peer's credentials on connect and refuses anyone else, with
// the reason in the debug output; the host admits its clients by the same rule. One connection is
// one open handle; the host takes the connecting process as the caller for ownership (the
// connection alone when it cannot see the process), and closing the connection closes the handle.
// Statuses are NT status values (0 = success).

//
// The pieces: ChannelAddress (where the sockets live), ChannelPeer (whom a program talks to),
// ChannelListen (the listening side), ChannelSocket (one connection's records), DeviceHandle (an
// open receiver), DeviceNotifications (arrivals and removals); this header brings them all.

#include "platform/sys/ChannelAddress.h"
#include "platform/sys/ChannelListen.h"
#include "platform/sys/ChannelPeer.h"
#include "platform/sys/ChannelSocket.h"
#include "platform/sys/DeviceHandle.h"
#include "platform/sys/DeviceNotifications.h"
#include "platform/sys/DeviceWire.h"

#include <string>
#include <vector>

namespace plat::sys {

// The device paths the host presents now, in device-number order; empty when no host runs.
std::vector<std::string> ListDeviceInterfaces();

} // namespace plat::sys
