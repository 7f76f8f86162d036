#include "lib/panel_fit.hpp"

#include <algorithm>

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
  const shell::LogicalSize logical{width, height};
  if (!monitor || !size || !position) {
    static_cast<void>(panel->set_size(logical));
    return;
  }

  const std::int32_t new_w = shell::round_to_i32(width * monitor->scale_factor);
  static_cast<void>(panel->set_size(logical));
  const std::int32_t w = shell::signed_width(size->width);
  if (new_w == w) return;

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
  static_cast<void>(panel->set_position({x, position->y}));
}

}  // namespace qp
