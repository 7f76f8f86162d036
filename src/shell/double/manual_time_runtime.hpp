// A shell::Runtime whose sleeps count time that only the test moves on, so
// that a test can pin a wait to the millisecond without watching the clock:
//
//   runtime.advance(std::chrono::milliseconds(699));   // still waiting
//   runtime.advance(std::chrono::milliseconds(1));     // the task resumes
//
// Everything else (workers, the blocking pool, spawn) is the real runtime's.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "shell/runtime.hpp"

namespace qp::shell::fake {

class ManualTimeRuntime final : public Runtime {
 public:
  ManualTimeRuntime() = default;
  ~ManualTimeRuntime() override;

  asio::awaitable<void> sleep_for(std::chrono::milliseconds duration) override;

  // Moves the time on by `by`; the sleeps that are then over resume on the
  // workers (this call does not wait for them).
  void advance(std::chrono::milliseconds by);

  // How many sleeps have begun and are not over.
  std::size_t sleeping() const;

 private:
  struct Sleep {
    std::chrono::milliseconds ends;
    std::function<void()> resume;
  };
  mutable std::mutex mutex_;
  std::chrono::milliseconds now_{0};
  std::vector<Sleep> sleeps_;
};

}  // namespace qp::shell::fake
