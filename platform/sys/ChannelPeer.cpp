/*
 * Reads a local socket peer's SO_PEERCRED credentials and admits only the effective user or root;
 * PeerAdmitted chains the two checks, and StrangerText words the refusal.
 */
#include "platform/sys/ChannelPeer.h"

#include <unistd.h>

namespace plat::sys {

bool PeerCredentials(int fd, ucred& credentials) {
    // length goes in as the buffer's size and comes back as what the kernel filled;
    // CredentialsWhole rejects anything short of the full record.
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           CredentialsWhole(credentials, length);
}

bool CredentialsWhole(const ucred& credentials, socklen_t length) {
    return length == sizeof credentials && credentials.pid >= 0;
}

// Compares with the effective uid, not the real one.
bool OwnUserOrRoot(const ucred& credentials) { return credentials.uid == ::geteuid() || credentials.uid == 0; }

bool PeerAdmitted(int fd, ucred& credentials) { return PeerCredentials(fd, credentials) && OwnUserOrRoot(credentials); }

std::string StrangerText(const std::string& path, const ucred& credentials) {
    return "\"" + path + "\" is served by another user (uid " + std::to_string(credentials.uid) + ", pid " +
           std::to_string(credentials.pid) + "); a program talks only to a driver host of its own user or root";
}

} // namespace plat::sys
