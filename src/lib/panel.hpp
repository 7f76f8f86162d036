// Placing, showing and hiding the panel under the tray icon.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/panel_state.hpp"
#include "shell/app.hpp"

namespace qp {

inline constexpr int kPanelMarginPt = 12;
inline constexpr int kTrayBandPt = 40;
inline constexpr std::uint64_t kBlurGraceMs = 400;

// The panel's margin to the work area's sides and the depth of the band under
// the work area's top, in pixels at `scale`.
std::int32_t panel_margin_px(double scale);
std::int32_t tray_band_px(double scale);

// The left edges the panel may take on `monitor` when it is `width` pixels
// wide: from the work area's left side plus the margin to its right side less
// the margin and the width; only the first when the panel does not fit between.
struct PanelXRange {
  std::int32_t lo = 0;
  std::int32_t hi = 0;  // never below lo
};
PanelXRange panel_x_range(const shell::MonitorInfo& monitor, std::int32_t width);

// Whether the tray icon lies lower than the middle of `monitor`'s work area,
// so that the panel opens above it rather than under it.
bool tray_below_middle(const shell::MonitorInfo& monitor,
                       const std::optional<shell::TrayRect>& tray);

// Showing records the time in `state`, which the focus-loss rule reads.
void show_panel(const shell::AppHandle& app, PanelState& state);
void toggle_panel(const shell::AppHandle& app, PanelState& state);
// The focus-loss rule of the panel window.
void on_panel_focus_lost(shell::Window& panel, const PanelState& state);

// The diagnostic line written under QP_DEBUG_ANCHOR, line break included.
std::string anchor_line(const shell::MonitorInfo& monitor, shell::PhysicalSize size,
                        shell::PhysicalPosition position, shell::PhysicalPosition target);

}  // namespace qp
