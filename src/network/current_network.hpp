// The joined Wi-Fi network as the panel's Network row shows it.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "errors/command_error.hpp"
#include "platform/ports.hpp"

namespace qp::network {

struct NetworkStatus {
  std::optional<std::string> ssid;  // nothing when there is none or it is withheld
  bool hidden = false;              // joined, but no name is visible
  friend bool operator==(const NetworkStatus&, const NetworkStatus&) = default;

  // {"ssid": text or null, "hidden": bool}
  nlohmann::ordered_json to_json() const;
};

std::expected<NetworkStatus, CommandError> get_network(const platform::Ports& ports);

}  // namespace qp::network
