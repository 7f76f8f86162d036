// The shell's own modules that every shell registers: events between pages
// and the window commands of the drag area.
#pragma once

#include <memory>
#include <string_view>

#include "shell/facility.hpp"

namespace qp::shell::facilities {

// Event names: letters, digits and "-", "/", ":", "_" (as in "settings://changed").
bool valid_event_name(std::string_view name);

// listen / unlisten (the page keeps its listeners; the shell checks the
// name), emit (to every webview, the emitting one included), emit_to (to one label).
std::unique_ptr<Facility> make_event_module();

// start_dragging and internal_toggle_maximize act on the calling page's own
// window; the other window commands are not supported by this shell.
std::unique_ptr<Facility> make_window_module();

}  // namespace qp::shell::facilities
