// Placing, showing and hiding the panel under the tray icon.
#pragma once

#include <cstdint>
#include <string>

#include "lib/panel_geometry.hpp"
#include "lib/panel_state.hpp"
#include "shell/app.hpp"

namespace qp {

inline constexpr std::uint64_t kBlurGraceMs = 400;

// Showing records the time in `state`, which the focus-loss rule reads.
void show_panel(const shell::AppHandle& app, PanelState& state);
void toggle_panel(const shell::AppHandle& app, PanelState& state);
// The focus-loss rule of the panel window.
void on_panel_focus_lost(shell::Window& panel, const PanelState& state);

// The diagnostic line written under QP_DEBUG_ANCHOR, line break included.
std::string anchor_line(const shell::MonitorInfo& monitor, shell::PhysicalSize size,
                        shell::PhysicalPosition position, shell::PhysicalPosition target);

}  // namespace qp
