/*
 * Reads the arguments on the command's task, then joins on the blocking pool: radio on, scan for
 * the name, associate with the strongest record and, for a secured network without a password,
 * networksetup where no settings service is present. The first step that fails ends the join with
 * its error, and the task passes the outcome to the call's resolver.
 */
#include "network/join.hpp"

#include "commands/wifi_power.hpp"
#include "network/blocking_work.hpp"
#include "network/platform_text.hpp"
#include "network/wifi_interface.hpp"
#include "platform/run_program.hpp"
#include "shell/app.hpp"
#include "shell/command_args.hpp"
#include "shell/runtime.hpp"

namespace qp::network {

std::optional<ScannedNetwork> best_match(std::vector<ScannedNetwork> records,
                                         const std::string& ssid) {
  std::optional<ScannedNetwork> best;
  for (auto& record : records) {
    const bool matches = record.ssid && *record.ssid == ssid;
    // Records for the name at -70, -50 and -50 are each taken in turn: -50 beats -70, and >= lets
    // the last one replace its equal.
    if (matches && (!best || record.rssi >= best->rssi)) {
      best = std::move(record);  // the earlier best is released here
    } else {
      record.network.reset();
    }
  }
  return best;
}

std::expected<void, CommandError> join_network_blocking(
    const platform::Ports& ports, const std::string& ssid,
    const std::optional<std::string>& password) {
  auto interface = wifi_interface(ports);
  if (!interface) return std::unexpected(std::move(interface.error()));
  platform::WifiInterfaceObject& wifi = **interface;

  platform::Retained<platform::ErrorObject> power_error;
  // The radio has to be on before the scan, which would otherwise find nothing to join.
  if (!wifi.set_power(true, power_error)) {
    return std::unexpected(
        platform_error("could not turn Wi-Fi on: " + ns_error_text(power_error.get())));
  }

  auto records = scan_wifi(wifi, ssid);
  if (!records) return std::unexpected(std::move(records.error()));
  auto best = best_match(std::move(*records), ssid);
  if (!best) return std::unexpected(join_error(ssid + " is out of range"));

  platform::Retained<platform::ErrorObject> association_error;
  // The dereference holds because scan_wifi skips entries without a network object, so a record it
  // returns has one.
  if (wifi.associate(*best->network, password, association_error)) return {};

  // Where a settings service joins (NetworkManager), the association already
  // was the system's own join, with the saved secret; there is nothing to
  // fall back to.
  if (password || !best->secure || ports.wifi_settings != nullptr) {
    return std::unexpected(
        join_error("could not join " + ssid + ": " + ns_error_text(association_error.get())));
  }

  // A secured network without a password: the system's own join may know it.
  association_error.reset();
  // The record and the interface are done with, so both are released before the external program
  // runs. From here on errors come from the device lookup or networksetup, not from the
  // association.
  best.reset();
  interface->reset();
  auto device = wifi_device(ports.programs);
  if (!device) return std::unexpected(std::move(device.error()));
  auto output = run_program(ports.programs.networksetup, {"-setairportnetwork", *device, ssid});
  if (!output) return std::unexpected(std::move(output.error()));
  // The printed text decides: no output counts as joined, and any output becomes the error
  // message.
  if (output->empty()) return {};
  return std::unexpected(join_error(*output));
}

namespace {

// The task's body has internal linkage, and with it the coroutine frame that
// holds the lambda handed to the blocking pool.
asio::awaitable<void> join_task_body(shell::CommandCall call, const platform::Ports& ports) {
  const shell::CallArgs args(call);
  auto ssid = args.text("ssid");
  if (!ssid) {
    call.resolver.reject(nlohmann::json(ssid.error()));
    co_return;
  }
  auto password = args.optional_text("password");
  if (!password) {
    call.resolver.reject(nlohmann::json(password.error()));
    co_return;
  }
  shell::AppHandle app = args.app();
  if (!app) {
    call.resolver.reject(command_error_to_json(platform_error("join task: no application")));
    co_return;
  }

  // The references to ssid and password point into this coroutine's frame, which waits at the
  // co_await while the work runs. The inner *password is still an optional, empty when the call
  // gave none.
  const auto ran = co_await run_blocking_caught(app->runtime(), [&ports, &ssid, &password] {
    return join_network_blocking(ports, *ssid, *password);
  });
  // Failure has two layers: ran is empty when the work threw, while outcome carries the error that
  // the join itself returned.
  if (!ran) {
    call.resolver.reject(command_error_to_json(platform_error("join task: " + ran.error())));
    co_return;
  }
  const auto& outcome = *ran;
  if (outcome) {
    call.resolver.resolve("null");
  } else {
    call.resolver.reject(command_error_to_json(outcome.error()));
  }
}

}  // namespace

// Keeps only a reference to ports, which must therefore outlive the task; the call moves into the
// body's frame.
asio::awaitable<void> join_network_task(shell::CommandCall call, const platform::Ports& ports) {
  return join_task_body(std::move(call), ports);
}

}  // namespace qp::network
