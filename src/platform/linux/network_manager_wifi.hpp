// Wi-Fi through NetworkManager's D-Bus interface: the CoreWLAN port (client,
// interface, scans, association) and the Wi-Fi settings service (power and
// saved networks), both over one bus connection.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core_wlan.hpp"
#include "platform/linux/network_manager_limits.hpp"
#include "platform/wifi_settings.hpp"

namespace qp::platform::network_manager {

// NetworkManager's Strength (percent) as a signal level in dBm: the inverse of
// NetworkManager's own mapping of -100..-40 dBm onto 0..100 %.
std::int64_t rssi_from_strength(std::uint8_t strength);

class NetworkManagerWifi {
 public:
  // `bus_address`: the bus NetworkManager is on; nothing for the system bus.
  // `limits`: how long it has to answer each kind of call.
  explicit NetworkManagerWifi(std::optional<std::string> bus_address, AnswerLimits limits = {});
  ~NetworkManagerWifi();
  NetworkManagerWifi(const NetworkManagerWifi&) = delete;
  NetworkManagerWifi& operator=(const NetworkManagerWifi&) = delete;

  // Its client class exists while NetworkManager answers on the bus.
  WifiFramework& framework();
  WifiSettingsService& settings();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace qp::platform::network_manager
