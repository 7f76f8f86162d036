// Where the panel goes on its monitor: the margins it keeps to the work area's
// sides, the edge of the work area the tray icon lies along, and the panel's
// position against that edge. Whole physical pixels throughout.
#pragma once

#include <cstdint>

#include "shell/types.hpp"

namespace qp {

inline constexpr int kPanelMarginPt = 12;
inline constexpr int kTrayBandPt = 40;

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

// The edge of the screen a tray lies along, as its icon's place in the work
// area shows it: within the band of the top or the bottom (or outside the
// work area there) it is a tray along that edge, even in a corner; else
// within the band of a side, a tray along that side; an icon away from every
// edge counts as along the top when it lies in the upper half, the bottom in
// the lower half. A point (a rectangle of no size) counts as well as an icon.
enum class TrayEdge { Top, Bottom, Left, Right };
TrayEdge tray_edge(const shell::MonitorInfo& monitor, const shell::TrayRect& tray);

// What the panel keeps to against the tray. Its edge that faces the tray lies
// on `line`: under a tray along the top its top edge, at the work area's top
// or right under the icon when the tray lies inside the work area; above one
// along the bottom its bottom edge, in the same way; beside one along a side
// its left (right) edge, at the work area's side or right beside the icon.
// Beside a side tray the panel is centred on the icon's middle, `middle`.
struct PanelAnchor {
  TrayEdge edge = TrayEdge::Top;
  std::int32_t line = 0;
  std::int32_t middle = 0;  // side trays only: the icon's middle row
};
PanelAnchor anchor_at_tray(const shell::MonitorInfo& monitor, const shell::TrayRect& tray);

// The panel's top edge against `anchor` when it is `height` pixels high,
// inside the work area as far as the panel's height allows.
std::int32_t panel_y(const PanelAnchor& anchor, const shell::MonitorInfo& monitor,
                     std::int32_t height);
// The panel's left edge against `anchor` when it is `width` pixels wide:
// beside a side tray inside the work area as far as its width allows; under or
// above a tray along the top or the bottom `along`, the x that follows the icon.
std::int32_t panel_x(const PanelAnchor& anchor, const shell::MonitorInfo& monitor,
                     std::int32_t width, std::int32_t along);

// A size in logical points cut down to `monitor`'s work area.
shell::LogicalSize within_work_area(const shell::MonitorInfo& monitor, shell::LogicalSize size);

}  // namespace qp
