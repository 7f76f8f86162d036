// The machine's default Wi-Fi interface, looked up afresh on every call.
#pragma once

#include <expected>

#include "errors/command_error.hpp"
#include "platform/core_wlan.hpp"
#include "platform/ports.hpp"

namespace qp::network {

using WifiInterface = platform::Retained<platform::WifiInterfaceObject>;

// The shared client's default interface, owned by the caller. Fails with
// "unsupported" without the client class, "platform" without a client or an
// interface, or with what the system said when it did not answer.
std::expected<WifiInterface, CommandError> wifi_interface(const platform::Ports& ports);

}  // namespace qp::network
