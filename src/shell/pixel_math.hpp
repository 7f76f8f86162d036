// Whole-pixel arithmetic for window placement: conversions from floats and
// sums that saturate at the 32-bit range instead of overflowing.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace qp::shell {

constexpr std::int32_t saturate_i32(std::int64_t value) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value < lo ? lo : (value > hi ? hi : value));
}

// A pixel width as a signed value (widths beyond the signed range saturate).
constexpr std::int32_t signed_width(std::uint32_t width) {
  return saturate_i32(static_cast<std::int64_t>(width));
}

// Toward zero; out-of-range values give the nearest 32-bit value, NaN gives 0.
inline std::int32_t truncate_to_i32(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}

// To the nearest integer, halves away from zero; saturating like truncate_to_i32.
inline std::int32_t round_to_i32(double value) { return truncate_to_i32(std::round(value)); }

// Half of a signed value, truncated toward zero.
constexpr std::int32_t half(std::int32_t value) { return value / 2; }

}  // namespace qp::shell
