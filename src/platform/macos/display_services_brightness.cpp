/*
 * Reads and sets the main display's brightness along one path: check that the symbols are there,
 * find the display, make the call, and turn a nonzero status into a platform error that carries
 * the number.
 */
#include "platform/macos/display_services_brightness.hpp"

#include <string>

namespace qp {

std::expected<float, CommandError> DisplayServicesBrightness::brightness() {
  const auto& symbols = entry_.symbols();
  if (!symbols.available) {
    return std::unexpected(platform_error(std::string(kBrightnessUnavailable)));
  }
  // Asked anew at each call, so a change of main display is followed.
  const platform::DisplayId display = symbols.main_display_id();
  float fraction = 0.0f;
  const std::int32_t status = symbols.get_brightness(display, &fraction);
  if (status != 0) {
    return std::unexpected(
        platform_error("DisplayServicesGetBrightness returned " + std::to_string(status)));
  }
  // Reached only with status 0; after a failure the initial 0.0 is never reported as a reading.
  return fraction;
}

std::expected<void, CommandError> DisplayServicesBrightness::set_brightness(float fraction) {
  const auto& symbols = entry_.symbols();
  if (!symbols.available) {
    return std::unexpected(platform_error(std::string(kBrightnessUnavailable)));
  }
  const platform::DisplayId display = symbols.main_display_id();
  const std::int32_t status = symbols.set_brightness(display, fraction);
  if (status != 0) {
    return std::unexpected(
        platform_error("DisplayServicesSetBrightness returned " + std::to_string(status)));
  }
  return {};
}

}  // namespace qp
