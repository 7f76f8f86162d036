#include "lib/dispatcher.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "commands/brightness.hpp"
#include "commands/capabilities.hpp"
#include "commands/command_error.hpp"
#include "commands/force_quit.hpp"
#include "commands/memory.hpp"
#include "commands/running_apps.hpp"
#include "commands/volume.hpp"
#include "commands/wifi_power.hpp"
#include "lib/panel_fit.hpp"
#include "lib/window_commands.hpp"
#include "network/current_network.hpp"
#include "network/join.hpp"
#include "network/scan.hpp"
#include "network/wifi_interface.hpp"
#include "share/share_link.hpp"
#include "shell/command_args.hpp"
#include "shell/runtime.hpp"

namespace qp {

namespace {

using shell::CommandCall;
using Handler = void (*)(const platform::Ports&, CommandCall&);

void reject_error(CommandCall& call, const CommandError& error) {
  call.resolver.reject(nlohmann::json(command_error_to_json(error)));
}

void reject_text(CommandCall& call, const std::string& text) {
  call.resolver.reject(nlohmann::json(text));
}

// The compact text of a result; a result the writer cannot write (a text that
// is not UTF-8) rejects the call with the writer's complaint instead.
template <class Json>
void resolve_json(CommandCall& call, const Json& result) {
  std::string text;
  try {
    text = result.dump();
  } catch (const nlohmann::json::exception& error) {
    reject_text(call, error.what());
    return;
  }
  call.resolver.resolve(std::move(text));
}

void resolve_bool(CommandCall& call, bool value) {
  call.resolver.resolve(value ? "true" : "false");
}

void answer_unit(CommandCall& call, const std::expected<void, CommandError>& outcome) {
  if (outcome) {
    call.resolver.resolve("null");
  } else {
    reject_error(call, outcome.error());
  }
}

void answer_bool(CommandCall& call, const std::expected<bool, CommandError>& outcome) {
  if (outcome) {
    resolve_bool(call, *outcome);
  } else {
    reject_error(call, outcome.error());
  }
}

std::expected<std::uint8_t, nlohmann::json> as_level_answer(
    std::expected<std::uint8_t, CommandError> level) {
  if (level) return *level;
  return std::unexpected(nlohmann::json(command_error_to_json(level.error())));
}

// ---- setting commands ----

void cmd_get_volume(const platform::Ports& ports, CommandCall& call) {
  respond_level(call.resolver, as_level_answer(get_volume(ports.sound)));
}

void cmd_set_volume(const platform::Ports& ports, CommandCall& call) {
  auto value = shell::arg_u8(call, "set_volume", "value");
  if (!value) return reject_text(call, value.error());
  answer_unit(call, set_volume(ports.sound, *value));
}

void cmd_get_muted(const platform::Ports& ports, CommandCall& call) {
  answer_bool(call, get_muted(ports.sound));
}

void cmd_set_muted(const platform::Ports& ports, CommandCall& call) {
  auto muted = shell::arg_bool(call, "set_muted", "muted");
  if (!muted) return reject_text(call, muted.error());
  answer_unit(call, set_muted(ports.sound, *muted));
}

void cmd_get_brightness(const platform::Ports& ports, CommandCall& call) {
  respond_level(call.resolver, as_level_answer(get_brightness(ports.brightness)));
}

void cmd_set_brightness(const platform::Ports& ports, CommandCall& call) {
  auto value = shell::arg_u8(call, "set_brightness", "value");
  if (!value) return reject_text(call, value.error());
  answer_unit(call, set_brightness(ports.brightness, *value));
}

void cmd_get_wifi(const platform::Ports& ports, CommandCall& call) {
  answer_bool(call, get_wifi(ports));
}

void cmd_set_wifi(const platform::Ports& ports, CommandCall& call) {
  auto enabled = shell::arg_bool(call, "set_wifi", "enabled");
  if (!enabled) return reject_text(call, enabled.error());
  answer_unit(call, set_wifi(ports, *enabled));
}

void cmd_get_network(const platform::Ports& ports, CommandCall& call) {
  auto status = network::get_network(ports);
  if (!status) return reject_error(call, status.error());
  resolve_json(call, status->to_json());
}

void cmd_get_memory(const platform::Ports& ports, CommandCall& call) {
  auto usage = get_memory(ports.memory);
  if (!usage) return reject_error(call, usage.error());
  resolve_json(call, usage->to_json());
}

void cmd_list_apps(const platform::Ports& ports, CommandCall& call) {
  auto apps = list_apps(ports);
  if (!apps) return reject_error(call, apps.error());
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& app : *apps) list.push_back(to_json(app));
  resolve_json(call, list);
}

void cmd_force_quit(const platform::Ports& ports, CommandCall& call) {
  force_quit_command(call, ports);
}

void cmd_capabilities(const platform::Ports& ports, CommandCall& call) {
  const auto probes =
      system_probes(ports, [&ports] { return network::wifi_interface(ports).has_value(); });
  call.resolver.resolve(probe_capabilities(probes).to_json_text());
}

// ---- background commands ----

// Hands the whole call to a detached task on the app's runtime; the task
// reads its own arguments and answers.
template <class Task>
void spawn_command(const platform::Ports& ports, CommandCall& call, Task task) {
  const auto app = shell::arg_app_handle(call);
  if (!app) return reject_text(call, "no application to run the command on");
  app->runtime().spawn(task(std::move(call), ports));
}

void cmd_scan_networks(const platform::Ports& ports, CommandCall& call) {
  spawn_command(ports, call, [](CommandCall taken, const platform::Ports& p) {
    return network::scan_networks_task(std::move(taken), p);
  });
}

void cmd_join_network(const platform::Ports& ports, CommandCall& call) {
  spawn_command(ports, call, [](CommandCall taken, const platform::Ports& p) {
    return network::join_network_task(std::move(taken), p);
  });
}

// ---- window commands ----

// Runs a window command when the call has an application; answers null either way.
template <class Body>
void window_command(CommandCall& call, Body body) {
  if (const auto app = shell::arg_app_handle(call)) body(app);
  call.resolver.resolve("null");
}

void cmd_open_panel(const platform::Ports&, CommandCall& call) { window_command(call, open_panel); }
void cmd_hide_panel(const platform::Ports&, CommandCall& call) { window_command(call, hide_panel); }
void cmd_open_settings(const platform::Ports&, CommandCall& call) {
  window_command(call, open_settings);
}
void cmd_show_welcome(const platform::Ports&, CommandCall& call) {
  window_command(call, show_welcome);
}
void cmd_close_welcome(const platform::Ports&, CommandCall& call) {
  window_command(call, close_welcome);
}

void cmd_fit_panel(const platform::Ports&, CommandCall& call) {
  auto width = shell::arg_f64(call, "fit_panel", "width");
  if (!width) return reject_text(call, width.error());
  auto height = shell::arg_f64(call, "fit_panel", "height");
  if (!height) return reject_text(call, height.error());
  window_command(call, [&](const shell::AppHandle& app) { fit_panel(app, *width, *height); });
}

void cmd_share_link(const platform::Ports& ports, CommandCall& call) {
  share_link_command(call, ports);
}

struct CommandEntry {
  std::string_view name;
  std::string_view arguments;  // as qp-invoke --help shows them
  Handler handler;
};

constexpr std::array<CommandEntry, 22> kCommands{{
    {"get_volume", "", cmd_get_volume},
    {"set_volume", R"({"value": 0..255})", cmd_set_volume},
    {"get_muted", "", cmd_get_muted},
    {"set_muted", R"({"muted": true|false})", cmd_set_muted},
    {"get_brightness", "", cmd_get_brightness},
    {"set_brightness", R"({"value": 0..255})", cmd_set_brightness},
    {"get_wifi", "", cmd_get_wifi},
    {"set_wifi", R"({"enabled": true|false})", cmd_set_wifi},
    {"get_network", "", cmd_get_network},
    {"scan_networks", "", cmd_scan_networks},
    {"join_network", R"({"ssid": text, "password": text|null (optional)})", cmd_join_network},
    {"get_memory", "", cmd_get_memory},
    {"list_apps", "", cmd_list_apps},
    {"force_quit",
     R"({"pid": int32, "kind": "app"|"process", "bundleId": text, "startedAt": uint64})",
     cmd_force_quit},
    {"capabilities", "", cmd_capabilities},
    {"open_panel", "", cmd_open_panel},
    {"hide_panel", "", cmd_hide_panel},
    {"fit_panel", R"({"width": number, "height": number})", cmd_fit_panel},
    {"open_settings", "", cmd_open_settings},
    {"show_welcome", "", cmd_show_welcome},
    {"close_welcome", "", cmd_close_welcome},
    {"share_link", R"({"url": text, "x": number, "y": number, "width": number, "height": number})",
     cmd_share_link},
}};

}  // namespace

void respond_level(shell::Resolver& resolver, std::expected<std::uint8_t, nlohmann::json> level) {
  if (level) {
    resolver.resolve(std::to_string(unsigned{*level}));
  } else {
    resolver.reject(level.error());
  }
}

std::vector<CommandSummary> command_summaries() {
  std::vector<CommandSummary> out;
  for (const auto& entry : kCommands) out.push_back({entry.name, entry.arguments});
  return out;
}

bool handle_invoke(const platform::Ports& ports, shell::CommandCall& call) {
  const auto it = std::ranges::find(kCommands, std::string_view(call.name), &CommandEntry::name);
  if (it == kCommands.end()) return false;
  it->handler(ports, call);
  return true;
}

}  // namespace qp
