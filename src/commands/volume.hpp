// Output volume and mute, read and changed with one AppleScript statement run
// by osascript.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "commands/command_error.hpp"
#include "platform/ports.hpp"

namespace qp {

inline constexpr std::string_view kVolumeOrigin = "osascript output volume";
inline constexpr std::string_view kMutedOrigin = "osascript output muted";

// The volume 0..100.
std::expected<std::uint8_t, CommandError> get_volume(const platform::ProgramPaths& programs);
std::expected<bool, CommandError> get_muted(const platform::ProgramPaths& programs);
// `value` above 100 acts as 100.
std::expected<void, CommandError> set_volume(const platform::ProgramPaths& programs,
                                             std::uint8_t value);
std::expected<void, CommandError> set_muted(const platform::ProgramPaths& programs, bool muted);

// osascript's volume output: an optional sign and digits within the signed
// 32-bit range, clamped to 0..100; anything else is a "parse" error.
std::expected<std::uint8_t, CommandError> parse_volume_output(const std::string& output);
// Exactly "true" or "false"; anything else is a "parse" error.
std::expected<bool, CommandError> parse_muted_output(const std::string& output);

}  // namespace qp
