// Bounded polling: the one way the end-to-end tests wait for something to happen.
#pragma once

#include <chrono>
#include <thread>

namespace forms::e2e {

using Millis = std::chrono::milliseconds;

// Generous bounds: they only matter when something is broken, and sanitizer builds are slow.
inline constexpr Millis kWindowTimeout{20000};
inline constexpr Millis kExitTimeout{15000};
inline constexpr Millis kPollInterval{20};

// How much more a build with AddressSanitizer (the program is built the same way) takes than a
// plain one: it runs several times slower, and every allocation costs about twice its size.
// A tight allowance is written for the plain build and multiplied by this.
struct SanitizerScale {
  int time;
  int memory;
};
#if defined(__SANITIZE_ADDRESS__)
inline constexpr SanitizerScale kSanitizerScale{3, 2};
#else
inline constexpr SanitizerScale kSanitizerScale{1, 1};
#endif

// Calls `condition` until it returns true or `timeout` has passed; returns its last answer.
template <typename Condition>
bool PollUntil(Millis timeout, Condition&& condition) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace forms::e2e
