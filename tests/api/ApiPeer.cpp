// The second process of the two-process tests. It loads the exported library like any program
// and answers one line per command read from stdin:
//   open <serial or ->   -> Q7Open          opendev <i>  -> OpenRadioDevice
//   close <i>            -> CloseRadioDevice setfreq <i> <hz> -> SetFrequency
//   freq <i>             -> GetFrequency    list         -> Q7GetRadioList3 count
//   listopen <serial>    -> Q7Open of the serial when Q7GetRadioList2 lists it, else 0 (as a
//                           front panel chooses its receiver)
//   churn <i> <n>        -> tunes receiver i n times between 7 and 14 MHz, alternating SetFrequency,
//                           Q7SetFreqAsync and Q7SetFreqPipelined, while two threads read
//                           GetFrequency: the number of answers that were neither
//   set <export> <i> <v> -> the set export of that name (a setting's, taking the index and one
//                           value), -998 when the library has none
//   quit

#include "api/Lxq745Api.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

long long Churn(int i, int n) {
    std::atomic<bool> done{false};
    std::atomic<long long> strays{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            do {
                const uint64_t hz = GetFrequency(i);
                if (hz != 7'000'000u && hz != 14'000'000u) ++strays;
            } while (!done.load());
        });
    }
    for (int k = 0; k < n; ++k) {
        const uint32_t hz = k % 2 ? 14'000'000u : 7'000'000u;
        switch (k % 3) {
        case 0: SetFrequency(i, hz); break;
        case 1: Q7SetFreqAsync(i, hz); break;
        default: Q7SetFreqPipelined(i, hz, 1, 20); break;
        }
    }
    done = true;
    for (std::thread& t : readers) t.join();
    return strays.load();
}

} // namespace

int main() {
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
            using SetExport = int32_t (*)(int32_t, int32_t);
            const auto set = reinterpret_cast<SetExport>(dlsym(RTLD_DEFAULT, name.c_str()));
            result = set ? set(i, static_cast<int32_t>(v)) : -998;
        } else if (cmd == "churn") {
            int i = 0, n = 0;
            in >> i >> n;
            SetFrequency(i, 7'000'000);
            result = Churn(i, n);
        } else if (cmd == "quit") {
            break;
        }
        std::cout << result << std::endl;
    }
    return 0;
}
