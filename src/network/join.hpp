// Joining a Wi-Fi network by name, with or without a password.
#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "errors/command_error.hpp"
#include "network/scan.hpp"
#include "platform/ports.hpp"
#include "shell/command_call.hpp"

namespace qp::network {

// The strongest record named exactly `ssid` (on equal signal the later one);
// every other record is released.
std::optional<ScannedNetwork> best_match(std::vector<ScannedNetwork> records,
                                         const std::string& ssid);

// Powers the radio on, scans for the name and associates with the best match;
// a secured network joined without a password falls back to networksetup.
std::expected<void, CommandError> join_network_blocking(const platform::Ports& ports,
                                                        const std::string& ssid,
                                                        const std::optional<std::string>& password);

// The join command, run as a detached task: reads "ssid" then "password" and answers.
asio::awaitable<void> join_network_task(shell::CommandCall call, const platform::Ports& ports);

}  // namespace qp::network
