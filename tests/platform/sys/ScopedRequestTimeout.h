#pragma once
// Sets this process's request time-out for one test and puts the old one back.

#include "platform/sys/ChannelSocket.h"

#include <chrono>

namespace plat::sys::test {

class ScopedRequestTimeout {
public:
    explicit ScopedRequestTimeout(std::chrono::milliseconds timeout) : old_(RequestTimeout()) {
        SetRequestTimeout(timeout);
    }
    ~ScopedRequestTimeout() { SetRequestTimeout(old_); }
    ScopedRequestTimeout(const ScopedRequestTimeout&) = delete;
    ScopedRequestTimeout& operator=(const ScopedRequestTimeout&) = delete;

private:
    std::chrono::milliseconds old_;
};

} // namespace plat::sys::test
