#pragma once
// The listening socket of a stand-in for the driver host (a test's fake host, a host that hangs):
// it binds the channel of the current LXQ745_NS as the real host does and hands out each
// connection of this user or root with the connecting process's id, by the same rule as the host
// (PeerCredentials, OwnUserOrRoot); any other caller is closed.

#include "platform/sys/DeviceChannel.h"

#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace plat::sys::test {

class StandInListener {
public:
    StandInListener() = default;
    ~StandInListener() { Close(); }
    StandInListener(const StandInListener&) = delete;
    StandInListener& operator=(const StandInListener&) = delete;

    // Binds the channel address of the current LXQ745_NS; false when another host holds it, or
    // the address cannot be the user's own (Refusal() tells which).
    bool Listen() {
        Close();
        shutDown_ = false;
        name_ = DeviceChannelName();
        fd_ = ListenOnChannel(name_, 64, false, &refusal_);
        return fd_ >= 0;
    }
    const std::string& Refusal() const { return refusal_; }
    // Waits for the next connection; an invalid socket once Shutdown() was called.
    ChannelSocket Accept(pid_t* peerProcess) {
        for (;;) {
            if (fd_ < 0 || shutDown_) return ChannelSocket();
            const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return ChannelSocket();
            }
            ucred credentials{};
            if (shutDown_ || !PeerCredentials(fd, credentials) || !OwnUserOrRoot(credentials)) {
                ::close(fd);
                if (shutDown_) return ChannelSocket();
                continue;
            }
            if (peerProcess != nullptr) *peerProcess = credentials.pid;
            return ChannelSocket(fd);
        }
    }
    // Wakes Accept for good (the descriptor stays open until Close()).
    void Shutdown() {
        shutDown_ = true;
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);  // on Linux this wakes a blocked accept()
    }
    void Close() {
        CloseChannelListener(fd_, name_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    std::string name_;
    std::string refusal_;
    std::atomic<bool> shutDown_{false};
};

} // namespace plat::sys::test
