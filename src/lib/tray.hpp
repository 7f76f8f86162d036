// The tray icon, its menu and their two handlers.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "lib/panel_state.hpp"
#include "lib/tray_host_choice.hpp"
#include "shell/app.hpp"

namespace qp {

inline constexpr std::string_view kTrayId = "main";
// How long a system tray may take to show the icon before the program says
// that none has.
inline constexpr std::chrono::milliseconds kTrayEmbedWait{5000};

// The tray menu's entries, in order.
std::vector<shell::MenuEntry> tray_menu();

// Builds the menu and the icon and registers them with the shell and returns
// the outcome; a failure is written at once as "[quibblepad] tray icon
// failed: <text>" on standard error and brings up the window that stands in
// for the icon; a success is written once the tray shows the icon.
shell::ShellResult<void> install_tray(const shell::AppHandle& app,
                                      std::shared_ptr<PanelState> state);

// Carries out a step of the choice of host: its lines on standard error
// ("[quibblepad] tray icon installed" once a host shows the icon), and the
// window that stands in for the icon shown or closed.
void follow_tray_hosts(const shell::AppHandle& app, std::shared_ptr<PanelState> state,
                       const TrayHostChoice::Step& step);

// A click, enter, move or leave stores the icon's rectangle; a left-button
// release also toggles the panel. A double click does nothing.
void handle_tray_event(const shell::AppHandle& app, PanelState& state,
                       const shell::TrayEvent& event);
void handle_menu_event(const shell::AppHandle& app, PanelState& state,
                       const shell::MenuEvent& event);

// The event's rectangle in physical pixels as floats: whole pixels exactly,
// logical values as they are.
shell::TrayRect tray_rect_of(const shell::TrayEvent& event);

}  // namespace qp
