/*
 * Turns a channel name into a socket path in the user's runtime folder and then into a
 * sockaddr_un. ChannelPath does all the checking (the namespace, the folder's owner, the size of a
 * socket address), and SocketAddress relies on being given a path it returned.
 */
#include "platform/sys/ChannelAddress.h"

#include "platform/sys/ObjectNamespace.h"
#include "platform/sys/UserRuntimeFolder.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace plat::sys {

// An empty LXQ745_NS counts as unset: with LXQ745_NS=x the name is "lxq745d.x".
std::string DeviceChannelName() {
    const char* ns = std::getenv("LXQ745_NS");
    std::string name = "lxq745d";
    if (ns != nullptr && *ns != '\0') name += std::string(".") + ns;
    return name;
}

std::string DeviceChannelAddress() { return UserRuntimeFolder() + "/" + DeviceChannelName(); }

std::string ChannelPath(const std::string& name, std::string* refusal) {
    // Every channel's name holds the namespace: one that is no file name would put the channel
    // anywhere (relative to the working folder, outside the private folder).
    std::string why = ObjectNamespaceRefusal();
    std::string path = name;
    // A name holding '/' is taken as a path as it stands and skips the runtime folder, but it
    // still gets the length check below.
    if (why.empty() && name.find('/') == std::string::npos) {
        bool foreign = false;
        path = UserRuntimeFolder(&why, &foreign) + "/" + name;
        if (!why.empty()) why = "the address \"" + path + (foreign ? "\" is taken: " : "\" cannot be used: ") + why;
    }
    // sun_path must also hold the terminating zero, so a path as long as sun_path itself is
    // refused.
    if (why.empty() && path.size() >= sizeof(sockaddr_un{}.sun_path))
        why = "the address \"" + path + "\" is longer than a socket's address can be (" +
              std::to_string(sizeof(sockaddr_un{}.sun_path) - 1) + " bytes); shorten LXQ745_NS, XDG_RUNTIME_DIR or TMPDIR";
    if (refusal != nullptr) *refusal = why;
    return why.empty() ? path : std::string();
}

sockaddr_un SocketAddress(const std::string& path, socklen_t& addressLength) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::min(path.size(), sizeof(address.sun_path) - 1);  // ChannelPath checked it
    std::memcpy(address.sun_path, path.data(), length);
    // The length counts that zero: the address was zeroed, so sun_path[length] is already 0, and a
    // 20-byte path gives the offset plus 21.
    addressLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length + 1);
    return address;
}

} // namespace plat::sys
