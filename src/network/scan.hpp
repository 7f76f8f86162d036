// Wi-Fi scanning: the raw scan that joining shares, the merge of its records
// into one entry per name, and the scan command with its location permission.
#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/command_error.hpp"
#include "network/location.hpp"
#include "platform/core_wlan.hpp"
#include "platform/ports.hpp"
#include "shell/command_call.hpp"

namespace qp::network {

// One record of a raw scan; it owns its network object.
struct ScannedNetwork {
  std::optional<std::string> ssid;  // nothing when withheld or empty
  platform::Retained<platform::WifiNetworkObject> network;
  bool secure = false;  // the open mode is not offered
  std::int64_t rssi = 0;
};

// One entry of the scan command's answer.
struct WifiNetwork {
  std::string ssid;
  bool secure = false;
  std::int64_t rssi = 0;
  bool saved = false;
  friend bool operator==(const WifiNetwork&, const WifiNetwork&) = default;

  // {"ssid","secure","rssi","saved"}
  nlohmann::ordered_json to_json() const;
};

// Scans for all networks, or for `name`; the records in CoreWLAN's order (a
// scan for a name does not filter).
std::expected<std::vector<ScannedNetwork>, CommandError> scan_wifi(
    platform::WifiInterfaceObject& interface, const std::optional<std::string>& name);

// The saved network names of "networksetup -listpreferredwirelessnetworks"
// output: the lines after the header, trimmed, without empty ones.
std::vector<std::string> saved_network_names(std::string_view output);

// The saved names of this machine; empty when the device or the program fails.
std::vector<std::string> read_saved_networks(const platform::Ports& ports);

// One entry per name: the strongest record decides rssi and secure (the first
// of equally strong ones), saved when the name is among `saved` exactly.
// Strongest first. Where unnamed records are networks whose names the system
// withholds, fails with "network names are redacted" when there were records
// but none had a name; where they are hidden networks, they are dropped like
// any unnamed one. Releases every network object.
std::expected<std::vector<WifiNetwork>, CommandError> merge_scanned_networks(
    std::vector<ScannedNetwork> records, const std::vector<std::string>& saved,
    bool names_withheld = true);

// The blocking part of the scan command.
std::expected<std::vector<WifiNetwork>, CommandError> scan_networks_blocking(
    const platform::Ports& ports);

// What the scan command waits with and writes to; a test replaces them.
struct ScanHooks {
  // An asynchronous pause that blocks no thread.
  std::function<asio::awaitable<void>(std::chrono::milliseconds)> sleep;
  // One diagnostic line, without its line feed.
  std::function<void(const std::string&)> log;
};

inline constexpr int kLocationPollLimit = 240;
inline constexpr std::chrono::milliseconds kLocationPollInterval{250};

// The scan command, run as a detached task: asks for the location permission
// when it was never asked (the manager that asks stays in `location_manager`),
// scans on the blocking pool and answers the call.
asio::awaitable<void> scan_networks_task(shell::CommandCall call, const platform::Ports& ports,
                                         std::shared_ptr<LocationManagerSlot> location_manager,
                                         ScanHooks hooks = {});

}  // namespace qp::network
