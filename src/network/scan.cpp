/*
 * Answers the scan command in two stages. The task first settles the location permission, asking
 * on the main thread and polling for the answer; only when it is granted does it send
 * scan_networks_blocking to the blocking pool. There the saved names are read, the interface is
 * scanned and the records are merged into one entry per name, strongest first. scan_wifi also
 * serves the join, which passes a name and keeps the network objects that the merge here releases.
 */
#include "network/scan.hpp"

#include <algorithm>
#include <unordered_map>

#include "commands/output_lines.hpp"
#include "commands/wifi_power.hpp"
#include "network/blocking_work.hpp"
#include "network/platform_text.hpp"
#include "network/wifi_interface.hpp"
#include "platform/run_program.hpp"
#include "platform/system_text.hpp"
#include "platform/wifi_settings.hpp"
#include "shell/app.hpp"
#include "shell/command_args.hpp"
#include "shell/runtime.hpp"
#include "shell/write_line.hpp"

namespace qp::network {
namespace {

std::string compact_json(const nlohmann::ordered_json& json) {
  // The -1 puts everything on one line, and the replace handler substitutes invalid UTF-8 where
  // dump would otherwise throw.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

nlohmann::ordered_json WifiNetwork::to_json() const {
  nlohmann::ordered_json json;
  json["ssid"] = ssid;
  json["secure"] = secure;
  json["rssi"] = rssi;
  json["saved"] = saved;
  return json;
}

// With a name the scan is asked for that network, without one for all. A record may have no ssid
// but has a network object, which the join relies on.
std::expected<std::vector<ScannedNetwork>, CommandError> scan_wifi(
    platform::WifiInterfaceObject& interface, const std::optional<std::string>& name) {
  platform::Retained<platform::ErrorObject> error;
  auto found = interface.scan_for_networks(name, error);
  if (!found) return std::unexpected(platform_error("scan failed: " + ns_error_text(error.get())));
  error.reset();
  std::vector<ScannedNetwork> records;
  records.reserve(found->size());
  for (auto& network : *found) {
    if (!network) continue;
    ScannedNetwork record;
    record.ssid = ns_string_value(network->ssid());
    // Secure means that the network does not offer the open, no-security mode.
    record.secure = !network->supports_security(platform::kWifiSecurityNone);
    record.rssi = network->rssi_value();
    record.network = std::move(network);
    records.push_back(std::move(record));
  }
  return records;
}

// A header, then "  Home ", a blank line and "Cafe" give Home and Cafe. Output without even a
// header gives an empty list.
std::vector<std::string> saved_network_names(std::string_view output) {
  OutputLines lines(output);
  std::vector<std::string> names;
  if (!lines.next()) return names;  // the header
  while (auto line = lines.next()) {
    std::string name(trim_white_space(*line));
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

// A failure to read the saved names gives an empty list and no error, so the scan still succeeds,
// with its networks marked as not saved.
std::vector<std::string> read_saved_networks(const platform::Ports& ports) {
  if (ports.wifi_settings != nullptr) {
    auto names = ports.wifi_settings->saved_network_names();
    if (!names) return {};
    // Read as the scanned names are, so that a saved name finds its network.
    for (auto& name : *names) name = platform::text_of_bytes(name);
    return std::move(*names);
  }
  auto device = wifi_device(ports.programs);
  if (!device) return {};
  auto output =
      run_program(ports.programs.networksetup, {"-listpreferredwirelessnetworks", *device});
  if (!output) return {};
  return saved_network_names(*output);
}

// Home at -60 and again at -45 becomes one entry at -45 with the second record's security. On
// equal signal the earlier record stays, unlike in best_match.
std::expected<std::vector<WifiNetwork>, CommandError> merge_scanned_networks(
    std::vector<ScannedNetwork> records, const std::vector<std::string>& saved,
    bool names_withheld) {
  const bool any_named =
      std::ranges::any_of(records, [](const auto& r) { return r.ssid.has_value(); });
  // An error only if the interface withholds names and not one record has any. An empty scan gives
  // an empty list, and with some names present the nameless records are just skipped.
  if (names_withheld && !records.empty() && !any_named) {
    records.clear();
    return std::unexpected(platform_error("network names are redacted"));
  }
  std::unordered_map<std::string, WifiNetwork> by_name;
  for (auto& record : records) {
    record.network.reset();
    if (!record.ssid) continue;
    auto found = by_name.find(*record.ssid);
    if (found == by_name.end()) {
      // Looked up once per name; later records of the same name change only signal and security.
      const bool is_saved = std::ranges::find(saved, *record.ssid) != saved.end();
      by_name.emplace(*record.ssid,
                      WifiNetwork{*record.ssid, record.secure, record.rssi, is_saved});
    } else if (record.rssi > found->second.rssi) {
      found->second.rssi = record.rssi;
      found->second.secure = record.secure;
    }
  }
  std::vector<WifiNetwork> networks;
  networks.reserve(by_name.size());
  for (auto& [name, network] : by_name) networks.push_back(std::move(network));
  // The map has no useful order, so the sort sets it: -45 comes before -60.
  std::ranges::stable_sort(networks, std::ranges::greater{}, &WifiNetwork::rssi);
  return networks;
}

std::expected<std::vector<WifiNetwork>, CommandError> scan_networks_blocking(
    const platform::Ports& ports) {
  const std::vector<std::string> saved = read_saved_networks(ports);
  auto interface = wifi_interface(ports);
  if (!interface) return std::unexpected(std::move(interface.error()));
  auto records = scan_wifi(**interface, std::nullopt);
  if (!records) return std::unexpected(std::move(records.error()));
  // Whether names are withheld is asked while the interface is still held; the release follows.
  auto merged = merge_scanned_networks(std::move(*records), saved, (*interface)->withholds_names());
  interface->reset();
  return merged;
}

namespace {

// The task's body has internal linkage, and with it the coroutine frame that
// holds the lambdas it makes.
asio::awaitable<void> scan_task_body(shell::CommandCall call, const platform::Ports& ports,
                                     std::shared_ptr<LocationManagerSlot> location_manager,
                                     ScanHooks hooks) {
  shell::AppHandle app = shell::arg_app_handle(call);
  if (!app) {
    call.resolver.reject(command_error_to_json(platform_error("main thread: no application")));
    co_return;
  }
  // Hooks that the caller left empty get the real sleep and log. The sleep refers to the
  // application's runtime, and app in this frame holds the application while the task runs.
  if (!hooks.sleep) {
    hooks.sleep = [&runtime = app->runtime()](std::chrono::milliseconds duration) {
      return runtime.sleep_for(duration);
    };
  }
  if (!hooks.log) hooks.log = shell::write_line;
  platform::LocationFramework& location = ports.location;

  hooks.log("[quibblepad] location before scan: " +
            std::string(fmt_location_status(location_status(location))));

  if (location_status(location) == LocationStatus::Undetermined) {
    // The request must run on the main thread. The closure shares ownership of the slot, so the
    // slot is there even if the task ends before the closure runs.
    auto posted = app->run_on_main_thread([&location, location_manager] {
      request_location_authorization(location, *location_manager);
    });
    if (!posted) {
      call.resolver.reject(
          command_error_to_json(platform_error("main thread: " + posted.error().message)));
      co_return;
    }
    // The first poll comes before any pause; any answer, grant or refusal, ends the wait.
    for (int polls = 0; polls < kLocationPollLimit;) {
      // With a limit of 3 and no answer, the loop reads and pauses three times, and the read after
      // it is the fourth.
      ++polls;
      if (location_status(location) != LocationStatus::Undetermined) break;
      co_await hooks.sleep(kLocationPollInterval);
    }
  }

  // Read once more, so an answer given during the last pause still counts. A status still
  // undetermined here is rejected like a refusal.
  const LocationStatus status = location_status(location);
  hooks.log("[quibblepad] location after request: " + std::string(fmt_location_status(status)));
  if (status != LocationStatus::Granted) {
    call.resolver.reject(command_error_to_json(platform_error("location services refused")));
    co_return;
  }

  // The closure refers to ports, which must outlive the task. What the work throws comes back as
  // text in ran, and its own errors in outcome.
  const auto ran = co_await run_blocking_caught(app->runtime(),
                                                [&ports] { return scan_networks_blocking(ports); });
  if (!ran) {
    call.resolver.reject(command_error_to_json(platform_error("scan task: " + ran.error())));
    co_return;
  }
  const auto& outcome = *ran;

  if (!outcome) {
    hooks.log("[quibblepad] scan failed: " + fmt_command_error(outcome.error()));
    call.resolver.reject(command_error_to_json(outcome.error()));
    co_return;
  }
  // Counts entries after the merge, so two access points with the same name count once.
  hooks.log("[quibblepad] scan found " + std::to_string(outcome->size()) + " named networks");
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& network : *outcome) list.push_back(network.to_json());
  call.resolver.resolve(compact_json(list));
}

}  // namespace

// Takes the call, slot and hooks by value and moves them into the body's frame, so they last as
// long as the task; ports stays a reference.
asio::awaitable<void> scan_networks_task(shell::CommandCall call, const platform::Ports& ports,
                                         std::shared_ptr<LocationManagerSlot> location_manager,
                                         ScanHooks hooks) {
  return scan_task_body(std::move(call), ports, std::move(location_manager), std::move(hooks));
}

}  // namespace qp::network
