/*
 * Decides who answers a page's command call and refuses those that nobody may or can answer. A
 * call passes the origin check first; a name without the plugin prefix then goes to the program's
 * handler, while the others must pass the permission table before their module is looked up. Each
 * refusal rejects through the call's resolver and returns, and an accepted shell command is moved
 * into its facility, which then has to answer it. Facilities are kept by module name and are
 * attached, told of the exit and detached together.
 */
#include "shell/invoke_router.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace qp::shell {

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// Window and command are looked up separately and by exact match, so a listed command is open to
// every listed window.
bool allowed(const config::PermissionTable& table, std::string_view window_label,
             std::string_view command) {
  const bool window_ok = std::ranges::find(table.windows, window_label) != table.windows.end();
  const bool command_ok =
      std::ranges::find(table.allowed_commands, command) != table.allowed_commands.end();
  return window_ok && command_ok;
}

// "plugin:<module>|<command>" split in its two names.
std::optional<std::pair<std::string_view, std::string_view>> module_and_command(
    std::string_view name) {
  // The first bar splits the name: "plugin:a|b|c" gives "a" and "b|c". Both views point into
  // `name` and are valid only as long as its text.
  if (!name.starts_with(kPluginPrefix)) return std::nullopt;
  const std::string_view rest = name.substr(kPluginPrefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  return std::pair(rest.substr(0, bar), rest.substr(bar + 1));
}

}  // namespace

std::string not_found_text(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

std::string not_allowed_text(std::string_view command, std::string_view window_label) {
  return std::string(command) + " not allowed on window \"" + std::string(window_label) + "\"";
}

std::string unsupported_text(std::string_view command) {
  return std::string(command) + " is not supported by this shell";
}

// The table is held by reference, so it must outlive the router; the handler is owned.
InvokeRouter::InvokeRouter(const config::PermissionTable& permissions, InvokeHandler handler)
    : permissions_(permissions), handler_(std::move(handler)) {}

void InvokeRouter::add_facility(std::unique_ptr<Facility> facility) {
  // The name is copied before the facility is moved into the map. A second facility with the same
  // module name replaces the first.
  std::string module(facility->module());
  facilities_[module] = std::move(facility);
}

void InvokeRouter::attach(const AppHandle& app) {
  for (auto& [_, facility] : facilities_) facility->attach(app);
}

void InvokeRouter::run_exit_work() {
  for (auto& [_, facility] : facilities_) facility->on_exit();
}

void InvokeRouter::detach() {
  for (auto& [_, facility] : facilities_) facility->attach(nullptr);
}

void InvokeRouter::route(CommandCall call, bool from_own_page) {
  std::string_view name = call.name;
  // A foreign page calling "greet" is always refused; calling "plugin:a|b" it gets past this check
  // when `own_pages_only` is false, but still needs the table's permission.
  const bool shell_command = name.starts_with(kPluginPrefix);
  // The program's own commands are for its own pages only; the shell's
  // commands as far as the table's capability says so.
  if (!from_own_page && (!shell_command || permissions_.own_pages_only)) {
    call.resolver.reject(std::string(kForeignOriginText));
    return;
  }
  if (!shell_command) {
    // A handler that returns false has not taken the call, so it is rejected here.
    if (!handler_ || !handler_(call)) call.resolver.reject(not_found_text(name));
    return;
  }
  // A call without a web view gets an empty label, which passes only if the table lists one.
  const std::string window_label = call.webview ? call.webview->window_label : std::string();
  // Permission is checked before the module, so a command outside the table gets the same refusal
  // whether or not its module exists.
  if (!allowed(permissions_, window_label, name)) {
    call.resolver.reject(not_allowed_text(name, window_label));
    return;
  }
  const auto parts = module_and_command(name);
  if (!parts) {
    call.resolver.reject(not_found_text(name));
    return;
  }
  const auto [module, command] = *parts;
  const auto it = facilities_.find(module);
  if (it == facilities_.end()) {
    call.resolver.reject(unsupported_text(name));
    return;
  }
  // `command` points into the call's name, and the call is moved away on the next line, so the
  // facility gets a copy.
  const std::string command_text(command);
  it->second->handle(command_text, std::move(call));
}

// Looks at neither permissions nor the program's handler: true does not mean that a given window
// may make the call.
bool InvokeRouter::serves(std::string_view name) const {
  const auto parts = module_and_command(name);
  if (!parts) return false;
  const auto it = facilities_.find(parts->first);
  return it != facilities_.end() && it->second->serves(parts->second);
}

}  // namespace qp::shell
