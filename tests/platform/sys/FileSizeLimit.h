#pragma once
// A disk that takes no more, for a test: the process's file size limit, so that a write past it is
// cut short and the next fails with EFBIG, as on a full disk. Put back as it was at the end of the
// scope.
//
// The writers under test run in the project's programs, which refuse writes past the limit from
// the start of their main instead of dying of its signal; the test process starts the same way, by
// the same call. (Programs a test starts get the signal as a shell leaves it: ChildProgram.)

#include "platform/sys/FileSizeSignal.h"

#include <sys/resource.h>

namespace plat::sys::testing {

class FileSizeLimit {
public:
    FileSizeLimit() {
        plat::sys::RefuseWritesPastTheFileSizeLimit();
        ::getrlimit(RLIMIT_FSIZE, &before_);
    }
    explicit FileSizeLimit(rlim_t bytes) : FileSizeLimit() { Set(bytes); }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &before_); }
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
};

} // namespace plat::sys::testing
