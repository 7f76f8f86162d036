#include "lib/panel_fit.hpp"

#include <algorithm>

#include "lib/panel.hpp"
#include "shell/pixel_math.hpp"

namespace qp {

namespace {

// The size asked for, in logical points, cut down to the monitor's work area.
shell::LogicalSize within_work_area(const shell::MonitorInfo& monitor, double width,
                                    double height) {
  const double scale = monitor.scale_factor > 0 ? monitor.scale_factor : 1.0;
  return {std::min(width, monitor.work_area_size.width / scale),
          std::min(height, monitor.work_area_size.height / scale)};
}

}  // namespace

void fit_panel(const shell::AppHandle& app, PanelState& state, double width, double height) {
  const auto panel = app->find_window("panel");
  if (!panel) return;

  // Read before the size changes: the outer width is the old width.
  const auto monitor = panel->current_monitor();
  const auto size = panel->outer_size();
  const auto position = panel->outer_position();
  // Never larger than the work area: a page that asks for more (by mistake or
  // on purpose) would otherwise have the display server allocate the window
  // at its own upper limit.
  const shell::LogicalSize logical =
      monitor ? within_work_area(*monitor, width, height) : shell::LogicalSize{width, height};
  if (!monitor || !size || !position) {
    static_cast<void>(panel->set_size(logical));
    return;
  }

  const std::int32_t new_w = shell::round_to_i32(logical.width * monitor->scale_factor);
  const std::int32_t new_h = shell::round_to_i32(logical.height * monitor->scale_factor);
  static_cast<void>(panel->set_size(logical));
  const std::int32_t w = shell::signed_width(size->width);
  // Above a tray at the bottom the panel grows and shrinks upward, so that it
  // stays against the tray.
  std::int32_t y = position->y;
  if (tray_below_middle(*monitor, app->tray_rect_state().load())) {
    const std::int64_t bottom = std::int64_t{position->y} + shell::signed_width(size->height);
    y = shell::saturate_i32(std::max<std::int64_t>(monitor->work_area_position.y, bottom - new_h));
  }
  if (new_w == w) {
    if (y != position->y) static_cast<void>(panel->set_position({position->x, y}));
    return;
  }

  const auto locked = state.lock_fit();
  PanelFit& fit = locked.fit;
  const std::int64_t px = position->x;
  const std::int32_t centred = shell::saturate_i32(px + shell::half(w) - shell::half(new_w));
  std::int32_t x = centred;
  if (new_w > w) {
    if (!fit.expanded) {
      fit.expanded = true;
      fit.saved_x = position->x;
    }
    const PanelXRange range = panel_x_range(*monitor, new_w);
    x = std::clamp(centred, range.lo, range.hi);
  } else {
    x = fit.expanded ? fit.saved_x : centred;
    fit.expanded = false;
  }
  static_cast<void>(panel->set_position({x, y}));
}

}  // namespace qp
