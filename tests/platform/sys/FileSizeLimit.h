#pragma once
// A disk that takes no more, for a test: the process's file size limit, so that a write past it is
// cut short and the next fails with EFBIG, as on a full disk (the signal the limit would send is
// ignored meanwhile). Put back as it was at the end of the scope.

#include <sys/resource.h>

#include <csignal>

namespace plat::sys::testing {

class FileSizeLimit {
public:
    FileSizeLimit() {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    explicit FileSizeLimit(rlim_t bytes) : FileSizeLimit() { Set(bytes); }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Files take no more than `bytes`.
    bool Set(rlim_t bytes) {
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }

private:
    rlimit before_{};
    void (*previous_)(int) = nullptr;
};

} // namespace plat::sys::testing
