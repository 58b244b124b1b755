#pragma once
// Whom the channel's programs talk to: the one reading of a peer's credentials and the one rule
// every program of the user applies to its peers (the clients to their host, the driver host to
// its clients, the virtual sound card to its own): this user or root, no one else.

#include <sys/socket.h>
#include <sys/types.h>

#include <string>

namespace plat::sys {

// The credentials of the process at the other end of a connected local socket (SO_PEERCRED);
// false when they cannot be read, or what came is not a whole record (CredentialsWhole). The
// process id is 0 when the peer's process is in a pid namespace this one cannot see: a reader
// that tells peers apart by it must not take two such peers for one.
bool PeerCredentials(int fd, ucred& credentials);
// Whether SO_PEERCRED gave `length` bytes of a whole record that names a process id a process can
// have (0 for one this process cannot see, never below).
bool CredentialsWhole(const ucred& credentials, socklen_t length);
// Whether a peer of these credentials is this user (the effective one) or root: the only peers a
// program talks to, and the only ones the user's own servers (the driver host among them) take.
bool OwnUserOrRoot(const ucred& credentials);
// Reads the credentials and applies the rule at once.
bool PeerAdmitted(int fd, ucred& credentials);
// Why a program does not talk to the stranger serving `path`.
std::string StrangerText(const std::string& path, const ucred& credentials);

} // namespace plat::sys
