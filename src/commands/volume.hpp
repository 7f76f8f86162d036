// Output volume and mute of the system's default sound output.
#pragma once

#include <cstdint>
#include <expected>

#include "errors/command_error.hpp"
#include "platform/sound_output.hpp"

namespace qp {

// The volume 0..100.
std::expected<std::uint8_t, CommandError> get_volume(platform::SoundOutput& output);
std::expected<bool, CommandError> get_muted(platform::SoundOutput& output);
// `value` above 100 acts as 100.
std::expected<void, CommandError> set_volume(platform::SoundOutput& output, std::uint8_t value);
std::expected<void, CommandError> set_muted(platform::SoundOutput& output, bool muted);

// A reported volume as a level: negative readings give 0, readings above 100 give 100.
std::uint8_t volume_level(std::int32_t reported);

}  // namespace qp
