/*
 * Reads and switches Wi-Fi power, through the ports' settings service or by running networksetup.
 * The networksetup way takes two runs: one lists the hardware ports to find the device name, the
 * next passes that name to the power command. A failure of the first ends the call before the
 * second starts.
 */
#include "commands/wifi_power.hpp"

#include "commands/output_lines.hpp"
#include "platform/run_program.hpp"
#include "platform/wifi_settings.hpp"

namespace qp {

namespace {

constexpr std::string_view kPortPrefix = "Hardware Port:";
constexpr std::string_view kDevicePrefix = "Device:";

// Folds only A to Z on both sides, so the result does not depend on the locale.
bool equals_ascii_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// Finds the port line first, then reads the device from the line right after it: "Hardware Port:
// Wi-Fi" followed by "Device: en0" gives "en0".
std::expected<std::string, CommandError> parse_wifi_device(const std::string& listing) {
  OutputLines lines(listing);
  while (auto line = lines.next()) {
    if (!line->starts_with(kPortPrefix)) continue;
    std::string_view port = *line;
    while (port.starts_with(kPortPrefix)) port.remove_prefix(kPortPrefix.size());
    port = trim_white_space(port);
    if (!equals_ascii_ignoring_case(port, "wi-fi") &&
        !equals_ascii_ignoring_case(port, "airport")) {
      continue;
    }
    // This uses up the following line. If it is not a device line, the search goes on after it and
    // a later Wi-Fi port can still match.
    const auto device_line = lines.next();
    // A listing that ends right after the port line is a parse error, like one without a Wi-Fi
    // port.
    if (!device_line) break;
    if (device_line->starts_with(kDevicePrefix)) {
      return std::string(trim_white_space(device_line->substr(kDevicePrefix.size())));
    }
  }
  return std::unexpected(parse_error(std::string(kHardwarePortsOrigin), listing));
}

std::expected<bool, CommandError> parse_airport_power(const std::string& output) {
  // Compares only the end of the text, case included, so trailing white space would lead to a
  // parse error.
  if (output.ends_with("On")) return true;
  if (output.ends_with("Off")) return false;
  return std::unexpected(parse_error(std::string(kAirportPowerOrigin), output));
}

std::expected<std::string, CommandError> wifi_device(const platform::ProgramPaths& programs) {
  auto listing = run_program(programs.networksetup, {"-listallhardwareports"});
  if (!listing) return std::unexpected(std::move(listing.error()));
  return parse_wifi_device(*listing);
}

std::expected<bool, CommandError> get_wifi(const platform::ProgramPaths& programs) {
  auto device = wifi_device(programs);
  if (!device) return std::unexpected(std::move(device.error()));
  auto output = run_program(programs.networksetup, {"-getairportpower", *device});
  if (!output) return std::unexpected(std::move(output.error()));
  return parse_airport_power(*output);
}

std::expected<void, CommandError> set_wifi(const platform::ProgramPaths& programs, bool enabled) {
  auto device = wifi_device(programs);
  if (!device) return std::unexpected(std::move(device.error()));
  auto output =
      run_program(programs.networksetup, {"-setairportpower", *device, enabled ? "on" : "off"});
  // Success is judged by the run alone; the text it printed is not read.
  if (!output) return std::unexpected(std::move(output.error()));
  return {};
}

std::expected<bool, CommandError> get_wifi(const platform::Ports& ports) {
  if (ports.wifi_settings == nullptr) return get_wifi(ports.programs);
  auto power = ports.wifi_settings->power();
  // A failing service is reported as it is; networksetup serves only when there is no service, not
  // as a second try.
  if (!power) return std::unexpected(platform_error(std::move(power.error())));
  return *power;
}

std::expected<void, CommandError> set_wifi(const platform::Ports& ports, bool enabled) {
  if (ports.wifi_settings == nullptr) return set_wifi(ports.programs, enabled);
  auto done = ports.wifi_settings->set_power(enabled);
  if (!done) return std::unexpected(platform_error(std::move(done.error())));
  return {};
}

}  // namespace qp
