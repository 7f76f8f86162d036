#include "config/permissions.hpp"

#include <initializer_list>

#ifndef QP_SERVICE_HOST
#define QP_SERVICE_HOST "quibblepad.example"
#endif

namespace qp::config {

namespace {

// Whether a module of this shell has a handler for a granted command. The
// default sets grant more than the program calls: those commands are granted
// but not served, and a call of one is refused as not supported.
enum class Served : bool { no, yes };

struct ModuleCommands {
  std::string_view module;
  Served served;
  std::initializer_list<std::string_view> commands;
};

// The capability's permission sets, resolved: the default sets of the shell's
// core modules, six window commands granted one by one, the default sets of
// five facilities, and the clipboard's writing alone (never its reading).
const std::initializer_list<ModuleCommands> kAllowed = {
    {"app",
     Served::no,
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
      "supports_multiple_windows", "version", "shell_version"}},
    {"event", Served::yes, {"emit", "emit_to", "listen", "unlisten"}},
    {"image", Served::no, {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     Served::no,
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"path",
     Served::no,
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", Served::no, {"close"}},
    {"tray",
     Served::no,
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"webview",
     Served::no,
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    // the window defaults: queries, and the drag area's maximise toggle
    {"window",
     Served::no,
     {"activity_name", "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows", "inner_position", "inner_size"}},
    {"window", Served::yes, {"internal_toggle_maximize"}},
    {"window",
     Served::no,
     {"is_always_on_top", "is_closable",    "is_decorated",       "is_enabled",     "is_focused",
      "is_fullscreen",    "is_maximizable", "is_maximized",       "is_minimizable", "is_minimized",
      "is_resizable",     "is_visible",     "monitor_from_point", "outer_position", "outer_size",
      "primary_monitor",  "scale_factor",   "scene_identifier",   "theme",          "title"}},
    // granted one by one
    {"window", Served::no, {"close", "hide", "show", "set_focus", "set_size"}},
    {"window", Served::yes, {"start_dragging"}},
    {"store",
     Served::yes,
     {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load", "reload",
      "reset", "save", "set", "values"}},
    {"http",
     Served::yes,
     {"fetch", "fetch_cancel", "fetch_cancel_body", "fetch_read_body", "fetch_send"}},
    {"opener", Served::yes, {"open_url", "reveal_item_in_dir"}},
    {"positioner", Served::yes, {"move_window", "move_window_constrained", "set_tray_icon_state"}},
    {"autostart", Served::yes, {"disable", "enable", "is_enabled"}},
    {"clipboard", Served::yes, {"write_text"}},
};

std::string command_name(std::string_view module, std::string_view command) {
  return "plugin:" + std::string(module) + "|" + std::string(command);
}

}  // namespace

std::string_view service_host() { return QP_SERVICE_HOST; }

PermissionTable default_permission_table() {
  PermissionTable table;
  table.windows = {"panel", "settings", "welcome"};
  table.own_pages_only = true;
  for (const auto& entry : kAllowed) {
    for (const auto command : entry.commands) {
      table.allowed_commands.push_back(command_name(entry.module, command));
    }
  }
  const std::string service = "https://" + std::string(service_host());
  table.http_scope.allow = {service + "/api/subscribe", service + "/ingest/*"};
  table.opener_scope.allow = {"mailto:*", "tel:*", "http://*", "https://*"};
  return table;
}

std::vector<std::string> granted_not_served() {
  std::vector<std::string> commands;
  for (const auto& entry : kAllowed) {
    if (entry.served == Served::yes) continue;
    for (const auto command : entry.commands)
      commands.push_back(command_name(entry.module, command));
  }
  return commands;
}

}  // namespace qp::config
