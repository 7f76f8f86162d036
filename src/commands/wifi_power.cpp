#include "commands/wifi_power.hpp"

#include <optional>

#include "commands/run_program.hpp"

namespace qp {

namespace {

constexpr std::string_view kPortPrefix = "Hardware Port:";
constexpr std::string_view kDevicePrefix = "Device:";

// Lines cut at each line feed, with a carriage return before it removed.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}
  std::optional<std::string_view> next() {
    if (done_) return std::nullopt;
    const std::size_t eol = rest_.find('\n');
    std::string_view line = rest_.substr(0, eol);
    if (eol == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(eol + 1);
      if (rest_.empty()) done_ = true;  // a final line feed starts no empty line
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

bool equals_ascii_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::expected<std::string, CommandError> parse_wifi_device(const std::string& listing) {
  Lines lines(listing);
  while (auto line = lines.next()) {
    if (!line->starts_with(kPortPrefix)) continue;
    std::string_view port = *line;
    while (port.starts_with(kPortPrefix)) port.remove_prefix(kPortPrefix.size());
    port = trim_white_space(port);
    if (!equals_ascii_ignoring_case(port, "wi-fi") &&
        !equals_ascii_ignoring_case(port, "airport")) {
      continue;
    }
    const auto device_line = lines.next();
    if (!device_line) break;
    if (device_line->starts_with(kDevicePrefix)) {
      return std::string(trim_white_space(device_line->substr(kDevicePrefix.size())));
    }
  }
  return std::unexpected(parse_error(std::string(kHardwarePortsOrigin), listing));
}

std::expected<bool, CommandError> parse_airport_power(const std::string& output) {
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
  if (!output) return std::unexpected(std::move(output.error()));
  return {};
}

}  // namespace qp
