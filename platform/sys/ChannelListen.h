#pragma once
// The listening side of a channel socket, for the driver host and the other servers of the user:
// an address is checked and bound under the lock of its folder, so that two listeners starting
// together never both find it free; a socket file left by a listener that died is replaced, a
// live listener (of this user or another) is not.

#include <string>

namespace plat::sys {

// A SOCK_SEQPACKET socket listening at the channel address `name` (see ChannelPath; close-on-exec);
// -1 on failure, with the reason in *refusal: another process listening there already (of this
// user, or another user's), or a runtime folder that is not the user's own. A socket file left
// by a listener that died is replaced.
int ListenOnChannel(const std::string& name, int backlog, bool nonBlocking, std::string* refusal = nullptr);
// Closes a listener of ListenOnChannel and removes its socket file.
void CloseChannelListener(int fd, const std::string& name);

} // namespace plat::sys
