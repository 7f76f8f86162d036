// Where the positioner puts a window: nine places on the window's monitor
// (its work area) and six relative to the tray icon's last rectangle.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/types.hpp"

namespace qp::shell::facilities {

enum class Placement {
  TopLeft,
  TopCenter,
  TopRight,
  LeftCenter,
  Center,
  RightCenter,
  BottomLeft,
  BottomCenter,
  BottomRight,
  // Tray places: the window's top edge on the tray rectangle's top (Tray*) or
  // bottom (TrayBottom*); Left: left edges aligned, Right: right edges
  // aligned, Center: centred under the rectangle.
  TrayLeft,
  TrayCenter,
  TrayRight,
  TrayBottomLeft,
  TrayBottomCenter,
  TrayBottomRight,
};

std::optional<Placement> placement_named(std::string_view name);
bool is_tray_placement(Placement placement);

// The window's new top-left corner. Tray places need `tray`, the others `monitor`.
std::expected<PhysicalPosition, std::string> place(Placement placement, PhysicalSize window,
                                                   const std::optional<MonitorInfo>& monitor,
                                                   const std::optional<TrayRect>& tray);

// `position` moved so that the window lies inside the work area as far as it fits
// (a window larger than the area keeps its top-left corner in it).
PhysicalPosition constrain(PhysicalPosition position, PhysicalSize window,
                           const MonitorInfo& monitor);

}  // namespace qp::shell::facilities
