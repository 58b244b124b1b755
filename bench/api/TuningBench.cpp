// What a tuning costs a program through the API library and the driver host, as a second program
// meets it: the library's SetFrequency on a simulated USB receiver beside a Unix socket echo (a
// process of its own with a thread per client, the fastest a round trip to another process gets)
// in the same run, one client and 16 clients each on a receiver of its own (median round trip,
// round trips per second, and their ratios to the echo's), and a block scan of 2,000 channels on
// a simulated USB and a PCI receiver (channels per second).
//
// The library and the host are this build's, or with LXQ_BENCH_BIN another build's folder holding
// both (liblxq745api.so and lxq745d), so that a build before a change runs the same measurement:
// two runs side by side give the before and after. The program links nothing of the project; each
// measurement runs in a child process of its own, with a host of its own in a namespace of its
// own, and the library loaded there.
//
// The two sides alternate in short phases, so that a busy machine weighs on both alike; a ratio
// is the median over the rounds.

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Figures = std::map<std::string, double>;

constexpr std::uint32_t kFrequencies[2] = {145'500'000, 433'920'000};
constexpr auto kPhase = std::chrono::milliseconds(50);
constexpr int kRounds = 24;
constexpr std::uint32_t kScanChannels = 2'000;
constexpr int kScans = 7;

std::string BuildFolder() {
    if (const char* bin = std::getenv("LXQ_BENCH_BIN")) return bin;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The driver host as a process of its own with the devices given ("<kind>:<id>"), ready once it
// says so.
class Host {
public:
    explicit Host(const std::vector<std::string>& devices) {
        std::vector<std::string> args{BuildFolder() + "/lxq745d"};
        for (const auto& device : devices) {
            args.push_back("--device");
            args.push_back(device);
        }
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        int ready[2];
        if (pipe(ready) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        if (posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        std::string line;
        for (char c; read(ready[0], &c, 1) == 1 && c != '\n';) line += c;
        close(ready[0]);
        ready_ = pid_ > 0 && line.find("ready") != std::string::npos;
    }
    ~Host() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool Ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

// The exported library, loaded by name as a program loads it.
struct Library {
    Library() {
        handle = dlopen((BuildFolder() + "/liblxq745api.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        open = reinterpret_cast<decltype(open)>(dlsym(handle, "OpenRadioDevice"));
        close = reinterpret_cast<decltype(close)>(dlsym(handle, "CloseRadioDevice"));
        power = reinterpret_cast<decltype(power)>(dlsym(handle, "SetPower"));
        tune = reinterpret_cast<decltype(tune)>(dlsym(handle, "SetFrequency"));
        scan = reinterpret_cast<decltype(scan)>(dlsym(handle, "Q7BlockScan"));
    }
    bool Loaded() const { return handle && open && close && power && tune && scan; }

    void* handle = nullptr;
    std::int32_t (*open)(std::int32_t) = nullptr;
    std::int32_t (*close)(std::int32_t) = nullptr;
    std::int32_t (*power)(std::int32_t, std::int32_t) = nullptr;
    std::int32_t (*tune)(std::int32_t, std::uint32_t) = nullptr;
    std::int32_t (*scan)(std::int32_t, std::uint32_t*, std::uint32_t, std::int32_t, std::uint32_t, std::uintptr_t,
                         std::uint32_t) = nullptr;
};

// Runs `measure` in a child process with a namespace of its own and hands its figures back; an
// empty result says it failed.
Figures InChild(const std::string& name, const std::function<Figures()>& measure) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        setenv("LXQ745_NS", ("bench-tuning-" + name + "-" + std::to_string(getpid())).c_str(), 1);
        const Figures figures = measure();
        std::string text;
        for (const auto& [key, value] : figures) text += key + " " + std::to_string(value) + "\n";
        (void)!write(pipeFds[1], text.data(), text.size());
        _exit(0);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    Figures figures;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        const std::size_t space = line.find(' ');
        if (space != std::string::npos) figures[line.substr(0, space)] = std::stod(line.substr(space + 1));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return figures;
}

// One thread per client for the whole measurement, each calling its round trip while a phase of
// its side runs and waiting in between.
class Clients {
public:
    struct Phase {
        double perSecond = 0;
        double medianUs = 0;
    };
    explicit Clients(std::vector<std::function<void(std::size_t)>> trips)
        : trips_(std::move(trips)), samples_(trips_.size()) {
        for (std::size_t c = 0; c < trips_.size(); ++c) threads_.emplace_back([this, c] { Serve(c); });
    }
    ~Clients() {
        ending_ = true;
        generation_.fetch_add(1);
        generation_.notify_all();
        for (auto& t : threads_) t.join();
    }
    Phase Run() {
        for (auto& s : samples_) s.clear();
        parked_ = 0;
        stop_ = false;
        const auto start = Clock::now();
        generation_.fetch_add(1);
        generation_.notify_all();
        std::this_thread::sleep_for(kPhase);
        stop_ = true;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        for (std::size_t parked; (parked = parked_.load()) < threads_.size();) parked_.wait(parked);
        std::vector<float> all;
        for (auto& s : samples_) all.insert(all.end(), s.begin(), s.end());
        Phase phase;
        phase.perSecond = static_cast<double>(all.size()) / seconds;
        if (!all.empty()) {
            std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(all.size() / 2), all.end());
            phase.medianUs = all[all.size() / 2];
        }
        return phase;
    }

private:
    void Serve(std::size_t c) {
        samples_[c].reserve(100'000);
        std::uint64_t seen = 0;
        std::size_t i = 0;
        for (;;) {
            generation_.wait(seen);
            seen = generation_.load();
            if (ending_) return;
            while (!stop_) {
                const auto before = Clock::now();
                trips_[c](++i);
                if (stop_) break; // a round trip that ended after the phase is not the phase's
                samples_[c].push_back(std::chrono::duration<float, std::micro>(Clock::now() - before).count());
            }
            parked_.fetch_add(1);
            parked_.notify_one();
        }
    }

    std::vector<std::function<void(std::size_t)>> trips_;
    std::vector<std::vector<float>> samples_;
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<bool> stop_{false}, ending_{false};
    std::atomic<std::size_t> parked_{0};
    std::vector<std::thread> threads_;
};

// A socket echo per client, served by a process of its own as the host is: a thread per
// connection, blocking reads and writes. Made before the library's threads start (a fork then
// copies no lock another thread holds).
class Echo {
public:
    explicit Echo(std::size_t clients) {
        std::vector<int> serverFds;
        for (std::size_t c = 0; c < clients; ++c) {
            int fds[2];
            if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) continue;
            clientFds_.push_back(fds[0]);
            serverFds.push_back(fds[1]);
        }
        server_ = fork();
        if (server_ == 0) {
            for (int fd : clientFds_) close(fd);
            std::vector<std::thread> threads;
            for (int fd : serverFds) {
                threads.emplace_back([fd] {
                    char buffer[256];
                    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) send(fd, buffer, 48, MSG_NOSIGNAL);
                });
            }
            for (auto& t : threads) t.join();
            _exit(0);
        }
        for (int fd : serverFds) close(fd);
    }
    ~Echo() {
        for (int fd : clientFds_) close(fd); // the server's reads end, and so does it
        if (server_ > 0) waitpid(server_, nullptr, 0);
    }
    std::vector<std::function<void(std::size_t)>> Trips() const {
        std::vector<std::function<void(std::size_t)>> trips;
        for (int fd : clientFds_) {
            trips.emplace_back([fd](std::size_t) {
                char request[64] = {}, answer[256];
                send(fd, request, sizeof request, MSG_NOSIGNAL);
                recv(fd, answer, sizeof answer, 0);
            });
        }
        return trips;
    }

private:
    std::vector<int> clientFds_;
    pid_t server_ = -1;
};

Figures SetAgainstEcho(std::size_t clients) {
    std::vector<std::string> devices;
    for (std::size_t c = 0; c < clients; ++c) devices.push_back("sim-usb:rx" + std::to_string(c));
    Echo echo(clients);
    Host host(devices);
    if (!host.Ready()) return {};
    Library api;
    if (!api.Loaded()) return {};
    std::vector<std::int32_t> indexes;
    for (std::size_t c = 0; c < clients; ++c) {
        const std::int32_t index = api.open(static_cast<std::int32_t>(c));
        if (index <= 0 || api.power(index, 1) != 1) return {};
        indexes.push_back(index);
    }
    std::atomic<long> failed{0};
    std::vector<std::function<void(std::size_t)>> ourTrips;
    for (std::int32_t index : indexes) {
        ourTrips.emplace_back([&api, &failed, index](std::size_t i) {
            if (api.tune(index, kFrequencies[i & 1]) != 1) ++failed;
        });
    }
    Clients ours(std::move(ourTrips)), theirs(echo.Trips());
    ours.Run(); // unrecorded: the host starts its loops for the clients in the first phase
    theirs.Run();
    std::vector<double> ourP50, echoP50, p50Ratio, ourRate, echoRate, rateRatio;
    for (int round = 0; round < kRounds; ++round) {
        Clients::Phase a, b;
        if (round % 2 == 0) {
            a = ours.Run();
            b = theirs.Run();
        } else {
            b = theirs.Run();
            a = ours.Run();
        }
        if (a.perSecond == 0 || b.perSecond == 0) continue;
        ourP50.push_back(a.medianUs);
        echoP50.push_back(b.medianUs);
        p50Ratio.push_back(a.medianUs / b.medianUs);
        ourRate.push_back(a.perSecond);
        echoRate.push_back(b.perSecond);
        rateRatio.push_back(a.perSecond / b.perSecond);
    }
    for (std::int32_t index : indexes) api.close(index);
    return {{"set_p50_us", Median(ourP50)}, {"echo_p50_us", Median(echoP50)}, {"p50_vs_echo", Median(p50Ratio)},
            {"sets_per_s", Median(ourRate)}, {"echo_per_s", Median(echoRate)}, {"rate_vs_echo", Median(rateRatio)},
            {"failed_sets", static_cast<double>(failed.load())}};
}

Figures BlockScan(const std::string& kind) {
    Host host({kind + ":rx0"});
    if (!host.Ready()) return {};
    Library api;
    if (!api.Loaded()) return {};
    const std::int32_t index = api.open(0);
    if (index <= 0 || api.power(index, 1) != 1) return {};
    std::vector<double> rates;
    std::vector<std::uint32_t> list(kScanChannels);
    for (int scan = 0; scan < kScans; ++scan) {
        for (std::uint32_t k = 0; k < kScanChannels; ++k) list[k] = 144'000'000 + 12'500 * k;
        volatile std::uint32_t* last = &list[kScanChannels - 1];
        const auto start = Clock::now();
        // No window: the messages go to the scan thread's own queue; the last entry overwritten
        // with its level says the scan is over.
        if (api.scan(index, list.data(), kScanChannels, 256, 1'000'000, 0, 0x401) != 1) return {};
        while (*last > 255) {
            if (Clock::now() - start > std::chrono::seconds(20)) return {};
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        rates.push_back(kScanChannels / std::chrono::duration<double>(Clock::now() - start).count());
    }
    api.close(index);
    return {{"channels_per_s", Median(rates)}};
}

void Report(benchmark::State& state, const Figures& figures) {
    if (figures.empty()) {
        state.SkipWithError("the measurement failed (host, library or receiver)");
        return;
    }
    for (const auto& [key, value] : figures) state.counters[key] = value;
}

void ApiSetAgainstEcho(benchmark::State& state) {
    const auto clients = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) Report(state, InChild("set", [clients] { return SetAgainstEcho(clients); }));
}
BENCHMARK(ApiSetAgainstEcho)->Arg(1)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void ApiBlockScanUsb(benchmark::State& state) {
    for (auto _ : state) Report(state, InChild("scan-usb", [] { return BlockScan("sim-usb"); }));
}
BENCHMARK(ApiBlockScanUsb)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void ApiBlockScanPci(benchmark::State& state) {
    for (auto _ : state) Report(state, InChild("scan-pci", [] { return BlockScan("sim-pci"); }));
}
BENCHMARK(ApiBlockScanPci)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
