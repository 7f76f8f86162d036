/*
 * Turns a wall-clock time into unsigned milliseconds; times before the epoch become 0 instead of
 * wrapping.
 */
#include "lib/panel_state.hpp"

namespace qp {

std::uint64_t unix_ms(std::chrono::system_clock::time_point time) {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch());
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(since.count()) / 1'000'000u;
}

}  // namespace qp
