// The output volume and mute state of the system's default sound output: on
// macOS the volume settings that AppleScript reads and changes, on Linux the
// default sink of the sound server.
#pragma once

#include <cstdint>
#include <expected>

#include "errors/command_error.hpp"

namespace qp::platform {

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;

  // The output volume in percent as the system reports it; it may lie outside
  // 0..100 (an amplified output, or a negative reading), the caller clamps it.
  virtual std::expected<std::int32_t, CommandError> output_volume() = 0;
  virtual std::expected<bool, CommandError> output_muted() = 0;
  // `level` is 0..100.
  virtual std::expected<void, CommandError> set_output_volume(std::uint8_t level) = 0;
  virtual std::expected<void, CommandError> set_output_muted(bool muted) = 0;
};

}  // namespace qp::platform
