// The tray icon, its menu and their two handlers.
#pragma once

#include <vector>

#include "shell/app.hpp"

namespace qp {

inline constexpr std::string_view kTrayId = "main";

// The tray menu's entries, in order.
std::vector<shell::MenuEntry> tray_menu();

// Builds the menu and the icon and registers them with the shell; writes
// "[quibblepad] tray icon installed" or "[quibblepad] tray icon failed: <text>"
// on standard error and returns the outcome.
shell::ShellResult<void> install_tray(const shell::AppHandle& app);

// A click, enter, move or leave stores the icon's rectangle; a left-button
// release also toggles the panel. A double click does nothing.
void handle_tray_event(const shell::AppHandle& app, const shell::TrayEvent& event);
void handle_menu_event(const shell::AppHandle& app, const shell::MenuEvent& event);

// The event's rectangle in physical pixels as floats: whole pixels exactly,
// logical values as they are.
shell::TrayRect tray_rect_of(const shell::TrayEvent& event);

}  // namespace qp
