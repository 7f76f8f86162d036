// The window commands and the window-event rules.
#pragma once

#include "shell/app.hpp"

namespace qp {

void open_panel(const shell::AppHandle& app);
void hide_panel(const shell::AppHandle& app);
void open_settings(const shell::AppHandle& app);
void show_welcome(const shell::AppHandle& app);
void close_welcome(const shell::AppHandle& app);

void handle_window_event(shell::Window& window, const shell::WindowEvent& event);

}  // namespace qp
