// The brightness of the main display as a fraction 0..1: on macOS through the
// DisplayServices entry points, on Linux through the backlight device.
#pragma once

#include <expected>

#include "errors/command_error.hpp"

namespace qp::platform {

class DisplayBrightness {
 public:
  virtual ~DisplayBrightness() = default;

  // The fraction as the display reports it (not clamped; may be NaN).
  virtual std::expected<float, CommandError> brightness() = 0;
  // `fraction` is 0..1.
  virtual std::expected<void, CommandError> set_brightness(float fraction) = 0;
};

}  // namespace qp::platform
