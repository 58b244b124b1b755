// A fresh program that opens the first free receiver through the API library and tunes it:
// prints "<SetFrequency> <GetFrequency>" and exits; 5 when no receiver opened.
//   lxq745_tune_probe <API library> <frequency in Hz>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return 3;
    auto open = reinterpret_cast<std::int32_t (*)(std::int32_t)>(dlsym(library, "OpenRadioDevice"));
    auto close = reinterpret_cast<std::int32_t (*)(std::int32_t)>(dlsym(library, "CloseRadioDevice"));
    auto set = reinterpret_cast<std::int32_t (*)(std::int32_t, std::uint32_t)>(dlsym(library, "SetFrequency"));
    auto get = reinterpret_cast<std::uint64_t (*)(std::int32_t)>(dlsym(library, "GetFrequency"));
    if (!open || !close || !set || !get) return 4;
    const std::int32_t index = open(0);
    if (index < 1) return 5;
    const std::int32_t tuned = set(index, static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
    std::printf("%d %llu\n", tuned, static_cast<unsigned long long>(get(index)));
    close(index);
    return 0;
}
