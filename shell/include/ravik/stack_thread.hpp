// Running one piece of work on a thread of its own with a chosen stack size, and waiting for it:
// for work that needs a deeper stack than the calling thread can promise.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "ravik/result.hpp"

namespace ravik {

// Starts a thread named `name` (at most 15 bytes are kept) with a stack of `stack_bytes`, runs `work`
// on it and joins it. Fails with the operating system's error text when the thread cannot be
// started; `work` must not throw.
Status run_on_thread_with_stack(const std::string& name, std::size_t stack_bytes, std::function<void()> work);

}  // namespace ravik
