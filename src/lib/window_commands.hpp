// The window commands and the window-event rules.
#pragma once

#include "lib/panel_state.hpp"
#include "shell/app.hpp"

namespace qp {

void open_panel(const shell::AppHandle& app, PanelState& state);
void hide_panel(const shell::AppHandle& app);
// Does nothing when there is no settings window.
void open_settings(const shell::AppHandle& app);
void show_welcome(const shell::AppHandle& app);
void close_welcome(const shell::AppHandle& app);

// A close request hides the panel, welcome or settings window instead; a panel losing focus goes
// to on_panel_focus_lost.
void handle_window_event(const PanelState& state, shell::Window& window,
                         const shell::WindowEvent& event);

}  // namespace qp
