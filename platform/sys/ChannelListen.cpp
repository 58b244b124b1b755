#include "platform/sys/ChannelListen.h"

#include "platform/sys/ChannelAddress.h"
#include "platform/sys/ChannelPeer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat::sys {
namespace {

// Holds the lock on the folder of a socket: whoever checks an address and binds it does so
// under it, so that two listeners starting together never both find the address free.
class FolderLock {
public:
    explicit FolderLock(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // drops the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

// Whether a listener answers at path: "" when nobody does (any file left there is gone then),
// else why the address cannot be taken.
std::string ClearAddress(const std::string& path) {
    const int probe = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) return "cannot make a socket: " + std::string(std::strerror(errno));
    socklen_t addressLength = 0;
    const sockaddr_un address = SocketAddress(path, addressLength);
    int result;
    do {
        result = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), addressLength);
    } while (result != 0 && errno == EINTR);
    const int error = result == 0 ? 0 : errno;
    std::string why;
    ucred credentials{};
    if (error == 0 || error == EAGAIN) {
        // Someone listens (a full backlog refuses at once, but it is a listener all the same).
        const bool known = error == 0 && PeerCredentials(probe, credentials);
        if (known && !OwnUserOrRoot(credentials))
            why = "the address " + StrangerText(path, credentials);
        else
            why = "another driver host of this user" +
                  (known ? " (pid " + std::to_string(credentials.pid) + ")" : std::string()) + " serves \"" + path + "\"";
    } else if (error == ECONNREFUSED) {
        // Left by a listener that died (or something else in the user's own folder): replaced.
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            why = "\"" + path + "\" is a folder";
        else if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            why = "cannot remove the old \"" + path + "\": " + std::strerror(errno);
    } else if (error != ENOENT) {
        why = "cannot use \"" + path + "\": " + std::strerror(error);
    }
    ::close(probe);
    return why;
}

} // namespace

int ListenOnChannel(const std::string& name, int backlog, bool nonBlocking, std::string* refusal) {
    std::string why;
    const std::string path = ChannelPath(name, &why);
    const auto refuse = [&](std::string text) {
        if (refusal != nullptr) *refusal = std::move(text);
        errno = EADDRINUSE;
        return -1;
    };
    if (path.empty()) return refuse(why);
    const FolderLock folder(path);
    if (why = ClearAddress(path); !why.empty()) return refuse(why);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) return refuse("cannot make a socket: " + std::string(std::strerror(errno)));
    socklen_t addressLength = 0;
    const sockaddr_un address = SocketAddress(path, addressLength);
    // Nobody but the user can enter the folder, and the socket file is made for the user alone
    // too (a folder given by path may be another): on Linux the file takes the socket's mode.
    ::fchmod(fd, 0600);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), addressLength) == 0;
    if (!bound || ::listen(fd, backlog) < 0) {
        const std::string text = "cannot listen on \"" + path + "\": " + std::strerror(errno);
        if (bound) ::unlink(path.c_str());
        ::close(fd);
        return refuse(text);
    }
    if (refusal != nullptr) refusal->clear();
    return fd;
}

void CloseChannelListener(int fd, const std::string& name) {
    if (fd < 0) return;
    const std::string path = ChannelPath(name);
    if (path.empty()) {
        ::close(fd);
        return;
    }
    // Under the folder's lock: a listener that starts now finds the address either served or free.
    const FolderLock folder(path);
    ::close(fd);
    ::unlink(path.c_str());
}

} // namespace plat::sys
