// lxq745_tuner_loop SERIAL RATE [HOST_PID]: a second program beside the front panel, as a user
// runs one: it opens the receiver of that serial number through the API library and tunes and
// reads it RATE times a second, between two frequencies, until it is ended (SIGTERM). SIGUSR1 asks
// it to let go of the receiver (the computer is about to sleep), SIGUSR2 to open it again. Each
// second it prints "loops N errors E open O" on standard output, and "slow CALL S" for every call
// that took longer than kSlowCall ("slow CALL S snapshot" when a snapshot below held the host
// during it).
//
// A watchdog for the hunt of stalls: with HOST_PID and LXQ_STALL_SNAPSHOTS naming a folder, a call
// still unanswered after kSnapshotAfter has what `lxq745ctl list` says of the receivers (asleep,
// open, requests held) and every thread's stack of the host and of the program that started this
// one (the panel) written there by gdb, while the stall is still on.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kSlowCall = std::chrono::milliseconds(250);
constexpr auto kSnapshotAfter = std::chrono::milliseconds(900);

std::atomic<bool> stop{false}, release{false}, reopen{false};

// The call in flight: its name and when it began (0 while none runs); written by the loop, read by
// the watchdog.
std::atomic<const char*> callName{nullptr};
std::atomic<Clock::rep> callStart{0};
// Snapshots begun so far: gdb stops the host while it reads the stacks (for seconds on a loaded
// machine), so a call that overlaps one says so rather than counting as a stall of its own.
std::atomic<int> snapshots{0};
// The start of the call that set the last snapshot off: a stall, however long gdb made it.
std::atomic<Clock::rep> snapshotFor{0};

// Runs a program with its output into `file` and waits for it.
void RunInto(const char* const* argv, const std::string& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) == 0)
        waitpid(child, nullptr, 0);
    posix_spawn_file_actions_destroy(&actions);
}

// Every thread's stack of `pid`, by gdb, into `file`.
void Snapshot(pid_t pid, const std::string& file) {
    const std::string target = std::to_string(pid);
    const char* argv[] = {"gdb", "-batch", "-nx", "-p", target.c_str(), "-ex", "thread apply all bt", nullptr};
    RunInto(argv, file);
}

// Watches the call in flight; once per stall, past kSnapshotAfter, snapshots the host and the panel
// together (the panel first: its stack says what it waits for, the host's why).
void Watch(pid_t host, const std::string& folder) {
    Clock::rep snapped = 0;
    int taken = 0;
    while (!stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const Clock::rep start = callStart.load();
        if (start == 0 || start == snapped) continue;
        if (Clock::now() - Clock::time_point(Clock::duration(start)) < kSnapshotAfter) continue;
        snapped = start;
        snapshotFor = start;
        ++snapshots;
        const std::string stem = folder + "/stall-" + std::to_string(++taken) + "-" + callName.load();
        // First what the host says of its receivers (asleep, open, requests held), before gdb stops it.
        const std::string control =
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "lxq745ctl";
        const char* list[] = {control.c_str(), "list", nullptr};
        RunInto(list, stem + "-list.txt");
        std::thread panel([&] { Snapshot(getppid(), stem + "-panel.txt"); });
        Snapshot(host, stem + "-host.txt");
        panel.join();
        std::fprintf(stderr, "lxq745_tuner_loop: stacks of a stall in %s\n", stem.c_str());
        ++snapshots;  // and over: a call that began while gdb held the host overlaps it too
    }
}

// Runs one call of the library, timed; a slow one is printed.
template <typename Call>
auto Timed(const char* name, Call call) {
    const auto start = Clock::now();
    const int snapshotsBefore = snapshots.load();
    callName = name;
    callStart = start.time_since_epoch().count();
    const auto result = call();
    callStart = 0;
    const auto took = Clock::now() - start;
    // Odd: a snapshot runs now; changed: one ran during the call, or took the call's own stall.
    const bool overlapped = (snapshots.load() != snapshotsBefore || snapshotsBefore % 2 != 0) &&
                            snapshotFor.load() != start.time_since_epoch().count();
    if (took >= kSlowCall)
        std::printf("slow %s %.3f%s\n", name, std::chrono::duration<double>(took).count(),
                    overlapped ? " snapshot" : "");
    return result;
}

void OnSignal(int number) {
    if (number == SIGTERM) stop = true;
    if (number == SIGUSR1) release = true;
    if (number == SIGUSR2) reopen = true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: lxq745_tuner_loop SERIAL RATE [HOST_PID]\n");
        return 2;
    }
    const std::string serial = argv[1];
    const int rate = std::max(1, std::atoi(argv[2]));
    for (int s : {SIGTERM, SIGUSR1, SIGUSR2}) signal(s, OnSignal);
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    void* api = dlopen((folder / "liblxq745api.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (api == nullptr) {
        std::fprintf(stderr, "lxq745_tuner_loop: %s\n", dlerror());
        return 1;
    }
    auto open = reinterpret_cast<std::int32_t (*)(const char*)>(dlsym(api, "Q7Open"));
    auto close = reinterpret_cast<std::int32_t (*)(std::int32_t)>(dlsym(api, "CloseRadioDevice"));
    auto power = reinterpret_cast<std::int32_t (*)(std::int32_t, std::int32_t)>(dlsym(api, "SetPower"));
    auto tune = reinterpret_cast<std::int32_t (*)(std::int32_t, std::uint32_t)>(dlsym(api, "SetFrequency"));
    auto level = reinterpret_cast<std::int32_t (*)(std::int32_t)>(dlsym(api, "GetSignalStrengthdBm"));
    if (!open || !close || !power || !tune || !level) return 1;
    const char* snapshots = std::getenv("LXQ_STALL_SNAPSHOTS");
    std::thread watchdog;
    if (argc > 3 && snapshots != nullptr && *snapshots != '\0')
        watchdog = std::thread(Watch, static_cast<pid_t>(std::atoi(argv[3])), std::string(snapshots));

    std::int32_t index = 0;
    bool held = true; // false between SIGUSR1 and SIGUSR2
    std::uint64_t loops = 0, errors = 0;
    const auto period = std::chrono::nanoseconds(1'000'000'000 / rate);
    auto next = std::chrono::steady_clock::now(), report = next + std::chrono::seconds(1);
    while (!stop) {
        if (release.exchange(false)) {
            if (index > 0) close(index);
            index = 0;
            held = false;
        }
        if (reopen.exchange(false)) held = true;
        if (held && index <= 0) {
            index = Timed("open", [&] { return open(serial.c_str()); });
            if (index > 0) Timed("power", [&] { return power(index, 1); });
        }
        if (index > 0) {
            const std::uint32_t hz = (loops & 1) ? 145'550'000u : 433'600'000u;
            if (Timed("tune", [&] { return tune(index, hz); }) == 0) ++errors;
            Timed("level", [&] { return level(index); });
            ++loops;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= report) {
            std::printf("loops %llu errors %llu open %d\n", static_cast<unsigned long long>(loops),
                        static_cast<unsigned long long>(errors), index > 0 ? 1 : 0);
            std::fflush(stdout);
            report += std::chrono::seconds(1);
        }
        next += period;
        if (next < now) next = now;
        std::this_thread::sleep_until(next);
    }
    if (watchdog.joinable()) watchdog.join();
    if (index > 0) close(index);
    std::printf("loops %llu errors %llu open 0\n", static_cast<unsigned long long>(loops),
                static_cast<unsigned long long>(errors));
    return 0;
}
