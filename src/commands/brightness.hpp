// Brightness of the main display as a level 0..100.
#pragma once

#include <cstdint>
#include <expected>

#include "errors/command_error.hpp"
#include "platform/display_brightness.hpp"

namespace qp {

// The level 0..100.
std::expected<std::uint8_t, CommandError> get_brightness(platform::DisplayBrightness& display);
// `value` above 100 acts as 100.
std::expected<void, CommandError> set_brightness(platform::DisplayBrightness& display,
                                                 std::uint8_t value);

// A reported fraction as a level: clamped to 0..1, times 100, rounded with
// halves away from zero; NaN gives 0.
std::uint8_t brightness_level(float fraction);
// A level as the fraction handed to the display.
float brightness_fraction(std::uint8_t value);

}  // namespace qp
