// The second process of the two-process tests. It loads the exported library like any program
// and answers one line per command read from stdin:
//   open <serial or ->   -> Q7Open          opendev <i>  -> OpenRadioDevice
//   close <i>            -> CloseRadioDevice setfreq <i> <hz> -> SetFrequency
//   freq <i>             -> GetFrequency    list         -> Q7GetRadioList3 count
//   connected <i>        -> IsDeviceConnected
//   listopen <serial>    -> Q7Open of the serial when Q7GetRadioList2 lists it, else 0 (as a
//                           front panel chooses its receiver)
//   churn <i> <n>        -> tunes receiver i at least n times between 7 and 14 MHz, alternating
//                           SetFrequency, Q7SetFreqAsync and Q7SetFreqPipelined, while two threads
//                           read GetFrequency (n answers at least): the number that were neither
//   set <export> <i> <v> -> the set export of that name (a setting's, taking the index and one
//                           value), -998 when the library has none
//   race <set> <get> <i> <a> <b> <n> <mask>
//                        -> sets receiver i at least n times between a and b by the set export of
//                           that name while two threads read it by the get export (n answers at
//                           least): the number of answers whose bits in mask were neither; -998 when
//                           the library has either export not, -997 when the receiver refuses the
//                           setting (nothing to judge)
//   listloop             -> starts listing the receivers in a loop on a thread of its own, one
//                           listing every 10 ms, as a program that polls for receivers does (1);
//                           stoplist ends it and answers the number of listings made
//   fork <i> <exit|kill> -> forks a child (no exec) that tries receiver i (SetFrequency,
//                           IsDeviceConnected, CloseRadioDevice), opens a receiver of its own
//                           (OpenRadioDevice 0) and tunes it, then exits (normally, or killed by
//                           SIGKILL); answers the child's receiver when all its calls on i failed
//                           and its own receiver tuned, else -1 - a mask of what went wrong
//   daemonize            -> forks; the parent exits at once (normally) and the child, in a session
//                           of its own, answers its process id and the commands from then on
//   quit

#include "api/Lxq745Api.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Two threads read while `write(reads)` writes (it goes on until the readers made enough reads
// to judge); how many reads `isStray` found to be a value nobody set.
template <typename IsStray, typename Write>
long long CountStrays(IsStray isStray, Write write) {
    std::atomic<bool> done{false};
    std::atomic<long long> strays{0}, reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            do {
                if (isStray()) ++strays;
                ++reads;
            } while (!done.load());
        });
    }
    write(reads);
    done = true;
    for (std::thread& t : readers) t.join();
    return strays.load();
}

long long Churn(int i, int n) {
    return CountStrays(
        [i] {
            const uint64_t hz = GetFrequency(i);
            return hz != 7'000'000u && hz != 14'000'000u;
        },
        [i, n](const std::atomic<long long>& reads) {
            for (int k = 0; k < n || reads.load() < n; ++k) {
                const uint32_t hz = k % 2 ? 14'000'000u : 7'000'000u;
                switch (k % 3) {
                case 0: SetFrequency(i, hz); break;
                case 1: Q7SetFreqAsync(i, hz); break;
                default: Q7SetFreqPipelined(i, hz, 1, 20); break;
                }
            }
        });
}

using SetExport = int32_t (*)(int32_t, int32_t);
// A get export of a setting; those answering an unsigned word (GetFilterVal) answer the same
// 32 bits.
using GetExport = int32_t (*)(int32_t);

long long Race(SetExport set, GetExport get, int i, int32_t a, int32_t b, int n, uint32_t mask) {
    if (set(i, a) != 1) return -997;
    const uint32_t first = static_cast<uint32_t>(a) & mask, second = static_cast<uint32_t>(b) & mask;
    return CountStrays(
        [&] {
            const uint32_t v = static_cast<uint32_t>(get(i)) & mask;
            return v != first && v != second;
        },
        // Sets that end before the readers got going would judge nothing.
        [&](const std::atomic<long long>& reads) {
            for (int k = 0; k < n || reads.load() < n; ++k) set(i, k % 2 ? b : a);
        });
}

// The child's side of "fork": what it found, as one answer.
long long TryInChild(int i) {
    long long wrong = 0;
    if (SetFrequency(i, 9'000'000) != 0) wrong |= 1;
    if (IsDeviceConnected(i) != 0) wrong |= 2;
    if (CloseRadioDevice(i) != 0) wrong |= 4;
    const int32_t own = OpenRadioDevice(0);
    if (own <= 0 || own == i) wrong |= 8;
    else if (SetFrequency(own, 7'100'000) != 1) wrong |= 16;
    return wrong == 0 ? own : -1 - wrong;
}

long long Fork(int i, const std::string& how) {
    int report[2];
    if (pipe(report) != 0) return -900;
    std::cout.flush();
    const pid_t child = fork();
    if (child < 0) return -901;
    if (child == 0) {
        close(report[0]);
        const long long found = TryInChild(i);
        (void)!write(report[1], &found, sizeof found);
        close(report[1]);
        if (how == "kill") raise(SIGKILL);
        std::exit(0); // the library's unload runs, as at any program's end
    }
    close(report[1]);
    long long found = -902;
    if (read(report[0], &found, sizeof found) != static_cast<ssize_t>(sizeof found)) found = -903;
    close(report[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return found;
}

} // namespace

int main() {
    std::atomic<bool> listing{false};
    std::atomic<long long> listings{0};
    std::thread lister;
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        long long result = -999;
        if (cmd == "open") {
            std::string serial;
            in >> serial;
            result = Q7Open(serial == "-" ? nullptr : serial.c_str());
        } else if (cmd == "opendev") {
            int i = 0;
            in >> i;
            result = OpenRadioDevice(i);
        } else if (cmd == "close") {
            int i = 0;
            in >> i;
            result = CloseRadioDevice(i);
        } else if (cmd == "setfreq") {
            int i = 0;
            unsigned hz = 0;
            in >> i >> hz;
            result = SetFrequency(i, hz);
        } else if (cmd == "freq") {
            int i = 0;
            in >> i;
            result = static_cast<long long>(GetFrequency(i));
        } else if (cmd == "connected") {
            int i = 0;
            in >> i;
            result = IsDeviceConnected(i);
        } else if (cmd == "list") {
            uint32_t size = 0;
            result = Q7GetRadioList3(nullptr, 0, &size);
        } else if (cmd == "listopen") {
            std::string serial;
            in >> serial;
            RADIO_INFO infos[16] = {};
            uint32_t recordSize = 0;
            const int64_t count = Q7GetRadioList2(infos, sizeof infos, &recordSize);
            result = 0;
            for (int64_t k = 0; k < count && k < 16; ++k) {
                if (std::string(infos[k].serial, strnlen(infos[k].serial, sizeof infos[k].serial)) == serial)
                    result = Q7Open(serial.c_str());
            }
        } else if (cmd == "set") {
            std::string name;
            int i = 0;
            long long v = 0;
            in >> name >> i >> v;
            const auto set = reinterpret_cast<SetExport>(dlsym(RTLD_DEFAULT, name.c_str()));
            result = set ? set(i, static_cast<int32_t>(v)) : -998;
        } else if (cmd == "race") {
            std::string setName, getName;
            int i = 0, n = 0;
            long long a = 0, b = 0;
            uint32_t mask = 0;
            in >> setName >> getName >> i >> a >> b >> n >> mask;
            const auto set = reinterpret_cast<SetExport>(dlsym(RTLD_DEFAULT, setName.c_str()));
            const auto get = reinterpret_cast<GetExport>(dlsym(RTLD_DEFAULT, getName.c_str()));
            result = set && get ? Race(set, get, i, static_cast<int32_t>(a), static_cast<int32_t>(b), n, mask) : -998;
        } else if (cmd == "churn") {
            int i = 0, n = 0;
            in >> i >> n;
            SetFrequency(i, 7'000'000);
            result = Churn(i, n);
        } else if (cmd == "listloop") {
            listing = true;
            lister = std::thread([&] {
                uint32_t size = 0;
                while (listing.load()) {
                    Q7GetRadioList3(nullptr, 0, &size);
                    ++listings;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            });
            result = 1;
        } else if (cmd == "stoplist") {
            listing = false;
            if (lister.joinable()) lister.join();
            result = listings.load();
        } else if (cmd == "fork") {
            int i = 0;
            std::string how;
            in >> i >> how;
            result = Fork(i, how);
        } else if (cmd == "daemonize") {
            std::cout.flush();
            const pid_t child = fork();
            if (child < 0) {
                result = -901;
            } else if (child > 0) {
                std::exit(0); // the parent's end, as a daemon's start leaves it
            } else {
                setsid();
                result = getpid();
            }
        } else if (cmd == "quit") {
            break;
        }
        std::cout << result << std::endl;
    }
    listing = false;
    if (lister.joinable()) lister.join();
    return 0;
}
