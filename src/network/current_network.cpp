#include "network/current_network.hpp"

#include "network/platform_text.hpp"
#include "network/wifi_interface.hpp"

namespace qp::network {

nlohmann::ordered_json NetworkStatus::to_json() const {
  nlohmann::ordered_json json;
  json["ssid"] = ssid ? nlohmann::ordered_json(*ssid) : nlohmann::ordered_json(nullptr);
  json["hidden"] = hidden;
  return json;
}

std::expected<NetworkStatus, CommandError> get_network(const platform::Ports& ports) {
  auto interface = wifi_interface(ports);
  if (!interface) return std::unexpected(std::move(interface.error()));
  NetworkStatus status;
  status.ssid = ns_string_value((*interface)->ssid());
  const bool power = (*interface)->power_on();
  const std::int64_t signal = (*interface)->rssi_value();
  // Readings the system did not answer would pass for "not joined".
  auto unanswered = (*interface)->system_failure();
  interface->reset();
  if (unanswered) return std::unexpected(platform_error(std::move(*unanswered)));
  // Joined (powered, a signal) with no visible name: the name is withheld.
  status.hidden = !status.ssid && signal != 0 && power;
  return status;
}

}  // namespace qp::network
