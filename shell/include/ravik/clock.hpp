// The monotonic clock that timed rules read, injectable so that tests can set the time.
#pragma once

#include <chrono>
#include <functional>

namespace ravik {

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

inline MonotonicClock system_monotonic_clock() { return [] { return std::chrono::steady_clock::now(); }; }

}  // namespace ravik
