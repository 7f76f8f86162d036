// Waiting for a condition a test needs before it goes on: polled until it
// holds, given up only after kHangLimit, a time a busy machine does not reach
// and only a hang does.
//
//   ASSERT_TRUE(qp::testing::wait_until([&] { return file_exists(); }));
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace qp::testing {

inline constexpr std::chrono::seconds kHangLimit{60};

// Polls `condition` until it holds; false when it still does not after `timeout`.
inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = kHangLimit) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace qp::testing
