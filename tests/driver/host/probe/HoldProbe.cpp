// A program that piles up requests on receivers that hold them (suspended), for the tests of what
// one program may hold in the host. It forks one child per device path given, so the children
// are of this program. Each child opens its connections to that receiver and prints
// "<its pid> opened"; once it reads a byte from standard input (the receiver suspended by then),
// it asks each connection for kPerConnection frequency readings, then asks each whether the
// receiver is connected, which the host answers at once and after every refusal of what came
// before. It prints "<its pid> refused <count>" and stays, with what the host holds for it, until
// the probe's standard input closes.
//   lxq745_hold_probe new|inherited <connections per child> <path>...
// new: each child opens its connections itself; inherited: the probe opens them before it forks
// and the child asks on the ones it inherited.

#include "api/DeviceControl.h"
#include "platform/sys/DeviceChannel.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace wire = plat::sys::wire;
using plat::sys::ChannelSocket;

constexpr std::uint32_t kPerConnection = 16;
constexpr std::uint32_t kProbeId = 1'000'000;
constexpr auto kAnswerWait = std::chrono::seconds(20);

bool Send(const ChannelSocket& socket, wire::Kind kind, std::uint32_t id, const std::string& tail) {
    const wire::WireHeader header{static_cast<std::uint32_t>(kind), id};
    std::vector<std::uint8_t> record(sizeof header + tail.size());
    std::memcpy(record.data(), &header, sizeof header);
    std::memcpy(record.data() + sizeof header, tail.data(), tail.size());
    return socket.Send(record.data(), record.size());
}

bool SendControl(const ChannelSocket& socket, std::uint32_t id, std::uint32_t code) {
    wire::ControlMessage message{};
    message.header = {static_cast<std::uint32_t>(wire::Kind::Control), id};
    message.code = code;
    message.outLength = 4;
    return socket.Send(&message, sizeof message);
}

// The status of the next answer; ~0u when none came in time.
std::uint32_t NextAnswer(const ChannelSocket& socket, std::uint32_t* id) {
    std::vector<std::uint8_t> record;
    const long got = socket.ReceiveBefore(std::chrono::steady_clock::now() + kAnswerWait, record);
    if (got < static_cast<long>(sizeof(wire::AnswerMessage))) return ~0u;
    wire::AnswerMessage answer{};
    std::memcpy(&answer, record.data(), sizeof answer);
    *id = answer.header.id;
    return answer.status;
}

bool Open(std::vector<ChannelSocket>& sockets, int count, const std::string& path) {
    for (int c = 0; c < count; ++c) {
        ChannelSocket socket = ChannelSocket::Connect();
        std::uint32_t id = 0;
        if (!socket.Valid() || !Send(socket, wire::Kind::Open, 1, path) || NextAnswer(socket, &id) != 0) return false;
        sockets.push_back(std::move(socket));
    }
    return true;
}

void WaitForInputToClose() {
    char byte;
    while (::read(0, &byte, 1) > 0) {
    }
}

[[noreturn]] void Child(std::vector<ChannelSocket>& sockets, int count, const std::string& path) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (sockets.empty() && !Open(sockets, count, path)) {
        std::printf("%d cannot open %s\n", ::getpid(), path.c_str());
        std::fflush(stdout);
        _exit(1);
    }
    std::printf("%d opened\n", ::getpid());
    std::fflush(stdout);
    char go;
    if (::read(0, &go, 1) != 1) _exit(0);
    for (auto& socket : sockets)
        for (std::uint32_t k = 0; k < kPerConnection; ++k) SendControl(socket, 100 + k, lxq::IOCTL_LXQ745_GET_FREQUENCY);
    int refused = 0;
    for (auto& socket : sockets) {
        SendControl(socket, kProbeId, lxq::IOCTL_LXQ745_IS_CONNECTED);
        for (;;) {
            std::uint32_t id = 0;
            const std::uint32_t status = NextAnswer(socket, &id);
            if (status == ~0u) {
                std::printf("%d no answer\n", ::getpid());
                std::fflush(stdout);
                _exit(1);
            }
            if (id == kProbeId) break;
            if (status == wire::kStatusTooManyRequests) ++refused;
        }
    }
    std::printf("%d refused %d\n", ::getpid(), refused);
    std::fflush(stdout);
    WaitForInputToClose();
    _exit(0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const bool inherited = std::strcmp(argv[1], "inherited") == 0;
    const int count = std::atoi(argv[2]);
    std::vector<pid_t> children;
    for (int p = 3; p < argc; ++p) {
        std::vector<ChannelSocket> sockets;
        if (inherited && !Open(sockets, count, argv[p])) return 3;
        const pid_t child = ::fork();
        if (child == 0) Child(sockets, count, argv[p]);
        children.push_back(child);
    }
    // The children read the input; the program only waits for them.
    int failed = 0;
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    return failed == 0 ? 0 : 1;
}
