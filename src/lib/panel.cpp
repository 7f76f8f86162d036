#include "lib/panel.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

#include "lib/environment.hpp"
#include "shell/pixel_math.hpp"
#include "shell/positioner.hpp"

namespace qp {

using shell::MonitorInfo;
using shell::PhysicalPosition;
using shell::PhysicalSize;
using shell::TrayRect;

namespace {

std::string plain_decimal(double value) {
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

std::string position_text(PhysicalPosition p) {
  return "PhysicalPosition { x: " + std::to_string(p.x) + ", y: " + std::to_string(p.y) + " }";
}

std::string size_text(PhysicalSize s) {
  return "PhysicalSize { width: " + std::to_string(s.width) +
         ", height: " + std::to_string(s.height) + " }";
}

// The panel's place inside the work area, from its position after the tray
// anchoring. With the tray's rectangle known the panel lies against the
// tray's edge; under or above a tray along the top or the bottom its x
// follows the icon's between the side margins. Without it the panel lies on
// the work area's top, between the side margins, and at the right end when it
// hangs lower than the band under the top.
PhysicalPosition place_in_work_area(const MonitorInfo& monitor, PhysicalSize size,
                                    PhysicalPosition position,
                                    const std::optional<TrayRect>& tray) {
  const std::int32_t width = shell::signed_width(size.width);
  const PanelXRange range = panel_x_range(monitor, width);
  const std::int32_t between_margins = std::clamp(position.x, range.lo, range.hi);
  if (!tray) {
    const std::int32_t band_bottom = shell::saturate_i32(
        std::int64_t{monitor.work_area_position.y} + tray_band_px(monitor.scale_factor));
    return {position.y > band_bottom ? range.hi : between_margins, monitor.work_area_position.y};
  }
  const PanelAnchor anchor = anchor_at_tray(monitor, *tray);
  return {panel_x(anchor, monitor, width, between_margins),
          panel_y(anchor, monitor, shell::signed_width(size.height))};
}

// A panel taller than the work area (one shown before its page has fitted it,
// on a short screen) is cut to the work area's height, as a fit would cut it:
// at its full height it would cover the tray or run off the screen.
PhysicalSize cut_to_work_area(shell::Window& panel, const MonitorInfo& monitor, PhysicalSize size) {
  if (size.height <= monitor.work_area_size.height) return size;
  const double scale = monitor.scale_factor > 0 ? monitor.scale_factor : 1.0;
  static_cast<void>(
      panel.set_size(within_work_area(monitor, {size.width / scale, size.height / scale})));
  return {size.width, monitor.work_area_size.height};
}

}  // namespace

std::string anchor_line(const MonitorInfo& monitor, PhysicalSize size, PhysicalPosition position,
                        PhysicalPosition target) {
  return "[quibblepad] anchor: scale=" + plain_decimal(monitor.scale_factor) +
         " work_area=" + position_text(monitor.work_area_position) + "/" +
         size_text(monitor.work_area_size) + " size=" + size_text(size) +
         " pos=" + position_text(position) + " -> (" + std::to_string(target.x) + ", " +
         std::to_string(target.y) + ")\n";
}

void show_panel(const shell::AppHandle& app, PanelState& state) {
  const auto panel = app->find_window("panel");
  if (!panel) return;

  static_cast<void>(shell::move_window_to_tray(*panel, app->tray_rect_state()));

  const auto monitor = panel->current_monitor();
  const auto size = panel->outer_size();
  const auto position = panel->outer_position();
  if (monitor && size && position) {
    const PhysicalSize placed = cut_to_work_area(*panel, *monitor, *size);
    const auto target =
        place_in_work_area(*monitor, placed, *position, app->tray_rect_state().load());
    if (env_present(kDebugAnchorVar)) {
      const std::string line = anchor_line(*monitor, *size, *position, target);
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
    static_cast<void>(panel->set_position(target));
  }

  state.mark_opened();
  static_cast<void>(panel->show());
  static_cast<void>(panel->set_focus());
  static_cast<void>(app->emit_to("panel", "panel://opened", nullptr));
}

void toggle_panel(const shell::AppHandle& app, PanelState& state) {
  const auto panel = app->find_window("panel");
  if (!panel) return;
  const auto visible = panel->is_visible();
  if (visible && *visible) {
    static_cast<void>(panel->hide());
  } else {
    show_panel(app, state);
  }
}

void on_panel_focus_lost(shell::Window& panel, const PanelState& state) {
  const std::uint64_t now = state.now_ms();
  const std::uint64_t opened = state.opened_at_ms();
  const std::uint64_t elapsed = now >= opened ? now - opened : 0;
  if (elapsed < kBlurGraceMs) return;
  if (env_present(kKeepPanelVar)) return;
  static_cast<void>(panel.hide());
}

}  // namespace qp
