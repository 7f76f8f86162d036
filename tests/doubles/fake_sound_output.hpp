// A sound-output double: readings (or errors) a test sets, and the levels and
// mute states it was asked to set.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "platform/sound_output.hpp"

namespace qp::doubles {

class FakeSoundOutput final : public platform::SoundOutput {
 public:
  std::expected<std::int32_t, CommandError> volume = 50;
  std::expected<bool, CommandError> muted = false;
  // When set, every change fails with it.
  std::optional<CommandError> change_error;
  std::vector<std::uint8_t> levels_set;
  std::vector<bool> mutes_set;

  std::expected<std::int32_t, CommandError> output_volume() override { return volume; }
  std::expected<bool, CommandError> output_muted() override { return muted; }
  std::expected<void, CommandError> set_output_volume(std::uint8_t level) override {
    levels_set.push_back(level);
    if (change_error) return std::unexpected(*change_error);
    return {};
  }
  std::expected<void, CommandError> set_output_muted(bool value) override {
    mutes_set.push_back(value);
    if (change_error) return std::unexpected(*change_error);
    return {};
  }
};

}  // namespace qp::doubles
