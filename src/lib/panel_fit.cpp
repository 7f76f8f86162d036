#include "lib/panel_fit.hpp"

#include <algorithm>
#include <optional>

#include "lib/panel.hpp"
#include "shell/pixel_math.hpp"

namespace qp {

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
      monitor ? within_work_area(*monitor, {width, height}) : shell::LogicalSize{width, height};
  if (!monitor || !size || !position) {
    static_cast<void>(panel->set_size(logical));
    return;
  }

  const std::int32_t new_w = shell::round_to_i32(logical.width * monitor->scale_factor);
  const std::int32_t new_h = shell::round_to_i32(logical.height * monitor->scale_factor);
  static_cast<void>(panel->set_size(logical));
  const std::int32_t w = shell::signed_width(size->width);
  // Against the tray the edge that faces it stays where the placement put it
  // (the bottom edge above a tray along the bottom, the left edge beside one
  // along the left); without the tray's rectangle the top edge stays.
  const auto tray = app->tray_rect_state().load();
  const auto anchor = tray ? std::optional(anchor_at_tray(*monitor, *tray)) : std::nullopt;
  const std::int32_t y = anchor ? panel_y(*anchor, *monitor, new_h) : position->y;
  const auto against = [&](std::int32_t along) {
    return anchor ? panel_x(*anchor, *monitor, new_w, along) : along;
  };
  if (new_w == w) {
    const std::int32_t x = against(position->x);
    if (x != position->x || y != position->y) static_cast<void>(panel->set_position({x, y}));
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
  static_cast<void>(panel->set_position({against(x), y}));
}

}  // namespace qp
