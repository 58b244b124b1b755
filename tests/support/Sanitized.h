#pragma once
// Whether this test and the programs built with it run under a sanitizer (AddressSanitizer with
// UndefinedBehaviorSanitizer, or ThreadSanitizer): every thread several times slower, and a
// runtime of its own beside the program's.

namespace lxq_test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

} // namespace lxq_test
