// The macOS sound output: one AppleScript statement run by osascript for each
// reading and change.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "errors/command_error.hpp"
#include "platform/ports.hpp"
#include "platform/sound_output.hpp"

namespace qp {

inline constexpr std::string_view kVolumeOrigin = "osascript output volume";
inline constexpr std::string_view kMutedOrigin = "osascript output muted";

// Runs the osascript of `programs` (read at each call, so tests may repoint it).
class OsascriptSoundOutput final : public platform::SoundOutput {
 public:
  explicit OsascriptSoundOutput(const platform::ProgramPaths& programs) : programs_(programs) {}

  std::expected<std::int32_t, CommandError> output_volume() override;
  std::expected<bool, CommandError> output_muted() override;
  std::expected<void, CommandError> set_output_volume(std::uint8_t level) override;
  std::expected<void, CommandError> set_output_muted(bool muted) override;

 private:
  const platform::ProgramPaths& programs_;
};

// osascript's volume output: an optional sign and digits within the signed
// 32-bit range; anything else is a "parse" error.
std::expected<std::int32_t, CommandError> parse_volume_output(const std::string& output);
// Exactly "true" or "false"; anything else is a "parse" error.
std::expected<bool, CommandError> parse_muted_output(const std::string& output);

}  // namespace qp
