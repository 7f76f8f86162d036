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
// anchoring. A panel under a tray along the top of the screen lies on the work
// area's top, between the side margins, and at the right end when it hangs
// lower than the band under the top. A tray lower than the work area's middle
// has the panel above the icon instead. A tray that reserves no band of its
// own lies inside the work area, so the panel stops at the icon's row instead
// of covering it; the panel never leaves the work area for it.
PhysicalPosition place_in_work_area(const MonitorInfo& monitor, PhysicalSize size,
                                    PhysicalPosition position,
                                    const std::optional<TrayRect>& tray) {
  const PanelXRange range = panel_x_range(monitor, shell::signed_width(size.width));
  const std::int64_t top = monitor.work_area_position.y;
  const std::int64_t bottom = top + shell::signed_width(monitor.work_area_size.height);
  const std::int64_t height = shell::signed_width(size.height);
  const std::int64_t lowest_top = std::max(top, bottom - height);
  std::int64_t y = top;
  if (tray) {
    const std::int64_t icon_top = shell::truncate_to_i32(tray->y);
    const std::int64_t icon_bottom = icon_top + shell::truncate_to_i32(tray->height);
    if (tray_below_middle(monitor, tray)) {
      y = std::clamp(std::min(icon_top, bottom) - height, top, lowest_top);
      return {std::clamp(position.x, range.lo, range.hi), shell::saturate_i32(y)};
    }
    if (icon_bottom > top) y = std::clamp(icon_bottom, top, lowest_top);
  }
  const std::int32_t band_bottom = shell::saturate_i32(top + tray_band_px(monitor.scale_factor));
  const std::int32_t x =
      position.y > band_bottom ? range.hi : std::clamp(position.x, range.lo, range.hi);
  return {x, shell::saturate_i32(y)};
}

}  // namespace

bool tray_below_middle(const MonitorInfo& monitor, const std::optional<TrayRect>& tray) {
  if (!tray) return false;
  const std::int64_t top = monitor.work_area_position.y;
  const std::int64_t bottom = top + shell::signed_width(monitor.work_area_size.height);
  const std::int64_t icon_top = shell::truncate_to_i32(tray->y);
  const std::int64_t icon_bottom = icon_top + shell::truncate_to_i32(tray->height);
  return icon_top + icon_bottom > top + bottom;
}

std::int32_t panel_margin_px(double scale) { return shell::round_to_i32(kPanelMarginPt * scale); }

std::int32_t tray_band_px(double scale) { return shell::truncate_to_i32(kTrayBandPt * scale); }

PanelXRange panel_x_range(const MonitorInfo& monitor, std::int32_t width) {
  const std::int64_t left = monitor.work_area_position.x;
  const std::int64_t margin = panel_margin_px(monitor.scale_factor);
  const std::int32_t lo = shell::saturate_i32(left + margin);
  const std::int32_t hi = shell::saturate_i32(
      left + shell::signed_width(monitor.work_area_size.width) - width - margin);
  return {lo, std::max(lo, hi)};
}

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
    const auto target =
        place_in_work_area(*monitor, *size, *position, app->tray_rect_state().load());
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
