/*
 * Walks from the client class to the shared client to its interface, and turns the first step that
 * gives nothing into an error.
 */
#include "network/wifi_interface.hpp"

namespace qp::network {

std::expected<WifiInterface, CommandError> wifi_interface(const platform::Ports& ports) {
  auto* client_class = ports.wifi.find_client_class();
  if (client_class == nullptr) return std::unexpected(unsupported_error("wi-fi networks"));
  auto client = client_class->shared_wifi_client();
  if (!client) return std::unexpected(platform_error("no Wi-Fi client"));
  auto interface = client->interface();
  if (!interface) {
    // Asked right after the failed interface() call, because the answer explains that last call.
    auto unanswered = client->system_failure();
    return std::unexpected(
        platform_error(unanswered ? std::move(*unanswered) : "no Wi-Fi interface"));
  }
  return interface;
}

}  // namespace qp::network
