// A system service that keeps the Wi-Fi settings networksetup reads and
// changes on macOS: the radio's power and the saved networks. macOS has none
// (networksetup answers there); on Linux NetworkManager keeps them.
#pragma once

#include <expected>
#include <string>
#include <vector>

namespace qp::platform {

class WifiSettingsService {
 public:
  virtual ~WifiSettingsService() = default;
  // Failures carry the service's own message; a machine without a Wi-Fi
  // device fails the power calls.
  virtual std::expected<bool, std::string> power() = 0;
  virtual std::expected<void, std::string> set_power(bool on) = 0;
  // The names as the system keeps them (bytes, maybe not UTF-8).
  virtual std::expected<std::vector<std::string>, std::string> saved_network_names() = 0;
};

}  // namespace qp::platform
