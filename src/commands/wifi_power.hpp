// Wi-Fi power through networksetup, and the Wi-Fi device name that the power
// commands, scanning and joining need.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "errors/command_error.hpp"
#include "platform/ports.hpp"

namespace qp {

inline constexpr std::string_view kHardwarePortsOrigin = "networksetup -listallhardwareports";
inline constexpr std::string_view kAirportPowerOrigin = "networksetup -getairportpower";

// The BSD name of the Wi-Fi hardware (such as en0), listed afresh on each call.
std::expected<std::string, CommandError> wifi_device(const platform::ProgramPaths& programs);

std::expected<bool, CommandError> get_wifi(const platform::ProgramPaths& programs);
std::expected<void, CommandError> set_wifi(const platform::ProgramPaths& programs, bool enabled);

// Through the system's Wi-Fi settings service where the ports have one (its
// failures are "platform" errors), else through networksetup.
std::expected<bool, CommandError> get_wifi(const platform::Ports& ports);
std::expected<void, CommandError> set_wifi(const platform::Ports& ports, bool enabled);

// The device of the Wi-Fi port in a hardware-port listing, or a "parse" error
// carrying the listing.
std::expected<std::string, CommandError> parse_wifi_device(const std::string& listing);
// "…On" is true, "…Off" false; anything else a "parse" error.
std::expected<bool, CommandError> parse_airport_power(const std::string& output);

}  // namespace qp
