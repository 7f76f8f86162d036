// What the program keeps about the panel between events: when it was last
// shown, by the wall clock it reads, and its width state. One object for the
// run, owned by the handlers that start-up gives the shell.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

namespace qp {

using WallClock = std::function<std::chrono::system_clock::time_point()>;

// Milliseconds since the epoch of `time`; 0 for a time before the epoch.
std::uint64_t unix_ms(std::chrono::system_clock::time_point time);

// The panel's width state: whether it has grown since its last shrink, and its
// x before the first growth (meaningful only while expanded).
struct PanelFit {
  bool expanded = false;
  std::int32_t saved_x = 0;
};

class PanelState {
 public:
  explicit PanelState(WallClock clock = &std::chrono::system_clock::now)
      : clock_(std::move(clock)) {}

  // The wall clock in ms since the epoch.
  std::uint64_t now_ms() const { return unix_ms(clock_()); }

  // The time of the last showing; 0 before the first.
  std::uint64_t opened_at_ms() const { return opened_at_ms_.load(std::memory_order_relaxed); }
  void mark_opened() { opened_at_ms_.store(now_ms(), std::memory_order_relaxed); }

  // The width state held for one read-and-update.
  struct LockedFit {
    std::unique_lock<std::mutex> lock;
    PanelFit& fit;
  };
  LockedFit lock_fit() { return {std::unique_lock(fit_mutex_), fit_}; }
  PanelFit fit() const {
    std::lock_guard lock(fit_mutex_);
    return fit_;
  }
  void set_fit(PanelFit fit) {
    std::lock_guard lock(fit_mutex_);
    fit_ = fit;
  }

 private:
  WallClock clock_;
  std::atomic<std::uint64_t> opened_at_ms_{0};
  mutable std::mutex fit_mutex_;
  PanelFit fit_;
};

}  // namespace qp
