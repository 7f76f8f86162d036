/*
 * Converts between the display's fraction and the 0..100 level, and passes the display's own
 * errors on unchanged. Setting 150 is capped to 100 and hands the display 1.0.
 */
#include "commands/brightness.hpp"

#include <cmath>

namespace qp {

std::uint8_t brightness_level(float fraction) {
  float clamped = fraction;
  if (clamped < 0.0f) clamped = 0.0f;
  if (clamped > 1.0f) clamped = 1.0f;
  const float percent = clamped * 100.0f;
  // NaN fails both comparisons above and so gets past the clamp; it must be caught before the
  // cast, which is undefined for it.
  if (std::isnan(percent)) return 0;
  return static_cast<std::uint8_t>(std::round(percent));
}

float brightness_fraction(std::uint8_t value) {
  const std::uint8_t capped = value > 100 ? std::uint8_t{100} : value;
  return static_cast<float>(capped) / 100.0f;
}

std::expected<std::uint8_t, CommandError> get_brightness(platform::DisplayBrightness& display) {
  auto fraction = display.brightness();
  if (!fraction) return std::unexpected(std::move(fraction.error()));
  return brightness_level(*fraction);
}

std::expected<void, CommandError> set_brightness(platform::DisplayBrightness& display,
                                                 std::uint8_t value) {
  return display.set_brightness(brightness_fraction(value));
}

}  // namespace qp
