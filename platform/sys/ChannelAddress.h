#pragma once
// Where the driver channel's sockets live: the host's socket name for the current LXQ745_NS, in
// the user's private runtime folder (UserRuntimeFolder.h), and the address a socket is bound or
// connected at. A name is refused with the reason when the folder is not the user's own or the
// path does not fit a socket address.

#include <sys/socket.h>
#include <sys/un.h>

#include <string>

namespace plat::sys {

// The host's socket name for the current LXQ745_NS ("lxq745d.<namespace>", or "lxq745d").
std::string DeviceChannelName();
// The path of the host's socket: the name in the user's runtime folder.
std::string DeviceChannelAddress();
// Where the socket called `name` lives: a name without '/' in the user's runtime folder, a path
// as it stands. Empty, with the reason in *refusal, when the folder is not the user's own or the
// path does not fit a socket address.
std::string ChannelPath(const std::string& name, std::string* refusal = nullptr);
// The socket address of a path ChannelPath gave, and its length for bind and connect.
sockaddr_un SocketAddress(const std::string& path, socklen_t& addressLength);

} // namespace plat::sys
