#pragma once
// The mixing word after a tuning's three answer words, for a caller whose output has room for it
// (kTuningAnswerSize): whether the receiver's mixing now mirrors the spectrum, from the same
// hardware record a request for it would answer, so that a tuning costs the caller one request.

#include "api/DeviceControl.h"
#include "driver/host/IoRequest.h"

#include <cstring>

namespace lxq::host {

inline void AnswerMixing(IoRequest& request, const LX_Q7_HWINFO& info) {
    if (request.outLength < kTuningAnswerSize || request.buffer.size() < kTuningAnswerSize) return;
    const std::uint32_t word = MixingWord(info);
    std::memcpy(request.buffer.data() + kMixingWordOffset, &word, sizeof word);
    request.bytes = kTuningAnswerSize;
}

} // namespace lxq::host
