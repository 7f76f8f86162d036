#include "commands/brightness.hpp"

#include <cmath>
#include <string>

namespace qp {

std::uint8_t brightness_level(float fraction) {
  float clamped = fraction;
  if (clamped < 0.0f) clamped = 0.0f;
  if (clamped > 1.0f) clamped = 1.0f;
  const float percent = clamped * 100.0f;
  if (std::isnan(percent)) return 0;
  return static_cast<std::uint8_t>(std::round(percent));
}

float brightness_fraction(std::uint8_t value) {
  const std::uint8_t capped = value > 100 ? std::uint8_t{100} : value;
  return static_cast<float>(capped) / 100.0f;
}

std::expected<std::uint8_t, CommandError> get_brightness(platform::BrightnessEntryPoints& entry) {
  const auto& symbols = entry.symbols();
  if (!symbols.available) {
    return std::unexpected(platform_error(std::string(kBrightnessUnavailable)));
  }
  const platform::DisplayId display = symbols.main_display_id();
  float fraction = 0.0f;
  const std::int32_t status = symbols.get_brightness(display, &fraction);
  if (status != 0) {
    return std::unexpected(
        platform_error("DisplayServicesGetBrightness returned " + std::to_string(status)));
  }
  return brightness_level(fraction);
}

std::expected<void, CommandError> set_brightness(platform::BrightnessEntryPoints& entry,
                                                 std::uint8_t value) {
  const auto& symbols = entry.symbols();
  if (!symbols.available) {
    return std::unexpected(platform_error(std::string(kBrightnessUnavailable)));
  }
  const float fraction = brightness_fraction(value);
  const platform::DisplayId display = symbols.main_display_id();
  const std::int32_t status = symbols.set_brightness(display, fraction);
  if (status != 0) {
    return std::unexpected(
        platform_error("DisplayServicesSetBrightness returned " + std::to_string(status)));
  }
  return {};
}

}  // namespace qp
