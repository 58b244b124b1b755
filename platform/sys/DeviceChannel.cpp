#include "platform/sys/DeviceChannel.h"

#include "platform/sys/ChannelExchange.h"

namespace plat::sys {

std::vector<std::string> ListDeviceInterfaces() {
    const wire::WireHeader header{static_cast<std::uint32_t>(wire::Kind::List), 1};
    ChannelSocket socket;
    std::vector<std::uint8_t> answer;
    std::vector<std::string> paths;
    if (Exchange(socket, header.id, &header, sizeof header, answer, RequestTimeout()) != wire::kStatusSuccess)
        return paths;
    std::string current;
    for (std::size_t i = sizeof(wire::AnswerMessage); i < answer.size(); ++i) {
        if (answer[i] == 0) {
            paths.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(answer[i]));
        }
    }
    return paths;
}

} // namespace plat::sys
