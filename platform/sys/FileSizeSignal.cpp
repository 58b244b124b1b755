/*
 * Ignores SIGXFSZ so a write past the file-size limit fails with EFBIG instead of ending the
 * process, and reports the soft RLIMIT_FSIZE.
 */
#include "platform/sys/FileSizeSignal.h"

#include <sys/resource.h>

#include <csignal>

namespace plat::sys {

void RefuseWritesPastTheFileSizeLimit() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

std::optional<std::uint64_t> ProcessFileSizeLimit() {
    rlimit limit{};
    // A failed getrlimit and RLIM_INFINITY both read as no limit; only the soft limit (rlim_cur)
    // is reported.
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

} // namespace plat::sys
