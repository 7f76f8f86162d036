/*
 * Reads and sets the level and mute of a sound output, handing the port's errors on unchanged.
 * Levels are held to 0..100 both when read and when set.
 */
#include "commands/volume.hpp"

namespace qp {

std::uint8_t volume_level(std::int32_t reported) {
  if (reported < 0) return 0;
  // Clamped before the cast narrows it: 300 cast directly would wrap to 44, here it gives 100.
  return static_cast<std::uint8_t>(reported > 100 ? 100 : reported);
}

std::expected<std::uint8_t, CommandError> get_volume(platform::SoundOutput& output) {
  auto reported = output.output_volume();
  if (!reported) return std::unexpected(std::move(reported.error()));
  return volume_level(*reported);
}

std::expected<bool, CommandError> get_muted(platform::SoundOutput& output) {
  return output.output_muted();
}

std::expected<void, CommandError> set_volume(platform::SoundOutput& output, std::uint8_t value) {
  return output.set_output_volume(value > 100 ? std::uint8_t{100} : value);
}

std::expected<void, CommandError> set_muted(platform::SoundOutput& output, bool muted) {
  return output.set_output_muted(muted);
}

}  // namespace qp
