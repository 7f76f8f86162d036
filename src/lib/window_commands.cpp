/*
 * Shows and hides the program's windows and turns close requests into hiding, so that the same
 * window can be shown again later. The casts to void drop what the window calls return; no command
 * here reports it.
 */
#include "lib/window_commands.hpp"

#include "lib/panel.hpp"

namespace qp {

void open_panel(const shell::AppHandle& app, PanelState& state) { show_panel(app, state); }

void hide_panel(const shell::AppHandle& app) {
  if (const auto panel = app->find_window("panel")) static_cast<void>(panel->hide());
}

void open_settings(const shell::AppHandle& app) {
  const auto settings = app->find_window("settings");
  if (!settings) return;
  static_cast<void>(settings->show());
  // Brings back a settings window that was minimized; focus is asked for last, when the window is
  // up.
  static_cast<void>(settings->unminimize());
  static_cast<void>(settings->set_focus());
}

void show_welcome(const shell::AppHandle& app) {
  const auto welcome = app->find_window("welcome");
  if (!welcome) return;
  static_cast<void>(welcome->show());
  static_cast<void>(welcome->set_focus());
}

void close_welcome(const shell::AppHandle& app) {
  if (const auto welcome = app->find_window("welcome")) static_cast<void>(welcome->hide());
}

void handle_window_event(const PanelState& state, shell::Window& window,
                         const shell::WindowEvent& event) {
  const std::string& label = window.label();
  switch (event.kind) {
    case shell::WindowEvent::Kind::CloseRequested:
      // The program never destroys its windows: a closed one could not be
      // shown again for the rest of the run.
      if (label == "panel" || label == "welcome" || label == "settings") {
        // Hiding alone would not stop the close. An event may carry no request, hence the test.
        if (event.close_request) event.close_request->prevent_close();
        static_cast<void>(window.hide());
      }
      break;
    case shell::WindowEvent::Kind::Focused:
      // Gaining focus needs nothing here, and the other windows stay open when they lose it.
      if (!event.focused && label == "panel") on_panel_focus_lost(window, state);
      break;
    default:
      break;
  }
}

}  // namespace qp
