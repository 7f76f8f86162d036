// Placing, showing and hiding the panel under the tray icon.
#pragma once

#include <atomic>
#include <cstdint>

#include "shell/app.hpp"

namespace qp {

inline constexpr int kPanelMarginPt = 12;
inline constexpr int kTrayBandPt = 40;
inline constexpr std::uint64_t kBlurGraceMs = 400;

// Wall-clock time of the last show_panel, ms since the epoch; 0 before.
extern std::atomic<std::uint64_t> PANEL_OPENED_AT_MS;

std::uint64_t unix_now_ms();

void show_panel(const shell::AppHandle& app);
void toggle_panel(const shell::AppHandle& app);
// The focus-loss rule of the panel window.
void on_panel_focus_lost(shell::Window& panel);

}  // namespace qp
