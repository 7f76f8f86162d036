// Scaffolding while the panel and window bodies are written; each definition
// here is removed as its real body lands.
#include "lib/panel.hpp"
#include "lib/panel_fit.hpp"
#include "lib/window_commands.hpp"

namespace qp {

std::atomic<std::uint64_t> PANEL_OPENED_AT_MS{0};
std::uint64_t unix_now_ms() { return 0; }
void show_panel(const shell::AppHandle&) {}
void toggle_panel(const shell::AppHandle&) {}
void on_panel_focus_lost(shell::Window&) {}
void fit_panel(const shell::AppHandle&, double, double) {}
void open_panel(const shell::AppHandle&) {}
void hide_panel(const shell::AppHandle&) {}
void open_settings(const shell::AppHandle&) {}
void show_welcome(const shell::AppHandle&) {}
void close_welcome(const shell::AppHandle&) {}
void handle_window_event(shell::Window&, const shell::WindowEvent&) {}

}  // namespace qp
