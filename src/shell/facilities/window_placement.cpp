/*
 * Computes window positions for the positioner commands without moving anything. placement_named
 * turns a name into a Placement, place() derives the top-left corner from the monitor's work area
 * or the tray rectangle, and constrain() can then pull that corner into the work area. The sums
 * run in 64 bits and are clamped to 32 at the end, so extreme input saturates instead of wrapping.
 */
#include "shell/facilities/window_placement.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace qp::shell::facilities {

namespace {

// The size must be kept in step with the rows: too many rows do not compile, but too few leave
// value-initialised entries at the end.
constexpr std::array<std::pair<std::string_view, Placement>, 15> kNames = {{
    {"TopLeft", Placement::TopLeft},
    {"TopCenter", Placement::TopCenter},
    {"TopRight", Placement::TopRight},
    {"LeftCenter", Placement::LeftCenter},
    {"Center", Placement::Center},
    {"RightCenter", Placement::RightCenter},
    {"BottomLeft", Placement::BottomLeft},
    {"BottomCenter", Placement::BottomCenter},
    {"BottomRight", Placement::BottomRight},
    {"TrayLeft", Placement::TrayLeft},
    {"TrayCenter", Placement::TrayCenter},
    {"TrayRight", Placement::TrayRight},
    {"TrayBottomLeft", Placement::TrayBottomLeft},
    {"TrayBottomCenter", Placement::TrayBottomCenter},
    {"TrayBottomRight", Placement::TrayBottomRight},
}};

std::int32_t clamp_i32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

std::int64_t truncated(double value) {
  // NaN and the infinities become 0, because converting them to an integer is undefined. Other
  // values lose their fraction towards zero: 10.9 gives 10 and -10.9 gives -10.
  if (!std::isfinite(value)) return 0;
  return static_cast<std::int64_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

}  // namespace

std::optional<Placement> placement_named(std::string_view name) {
  // The match is exact, including case: "topleft" finds nothing.
  for (const auto& [text, placement] : kNames) {
    if (text == name) return placement;
  }
  return std::nullopt;
}

// Rests on the order of the enum: a new monitor place must stand before TrayLeft.
bool is_tray_placement(Placement placement) { return placement >= Placement::TrayLeft; }

std::expected<PhysicalPosition, std::string> place(Placement placement, PhysicalSize window,
                                                   const std::optional<MonitorInfo>& monitor,
                                                   const std::optional<TrayRect>& tray) {
  const std::int64_t w = window.width;
  const std::int64_t h = window.height;
  if (is_tray_placement(placement)) {
    if (!tray) return std::unexpected(std::string("Tray position not set"));
    const std::int64_t tx = truncated(tray->x);
    const std::int64_t ty = truncated(tray->y);
    const std::int64_t tw = truncated(tray->width);
    const std::int64_t th = truncated(tray->height);
    // Rests on the enum order too: the TrayBottom* places come last. With ty 0 and th 24 they get
    // y 24, the other tray places y 0.
    const bool below = placement >= Placement::TrayBottomLeft;
    const std::int64_t y = below ? ty + th : ty;
    std::int64_t x = tx;
    switch (placement) {
      case Placement::TrayCenter:
      case Placement::TrayBottomCenter:
        // Each half is rounded by itself: tx 1000, tw 24 and w 301 give 1000 - 150 + 12 = 862.
        x = tx - w / 2 + tw / 2;
        break;
      case Placement::TrayRight:
      case Placement::TrayBottomRight:
        x = tx + tw - w;
        break;
      default:
        break;
    }
    return PhysicalPosition{clamp_i32(x), clamp_i32(y)};
  }
  if (!monitor) return std::unexpected(std::string("No monitor found for the window"));
  const std::int64_t ax = monitor->work_area_position.x;
  const std::int64_t ay = monitor->work_area_position.y;
  const std::int64_t aw = monitor->work_area_size.width;
  const std::int64_t ah = monitor->work_area_size.height;
  const std::int64_t left = ax;
  // With ax 0 and aw 1920, a width of 800 gives 560. A window of 2000 gives -40 and sticks out
  // equally on both sides.
  const std::int64_t hcenter = ax + (aw - w) / 2;
  const std::int64_t right = ax + aw - w;
  const std::int64_t top = ay;
  const std::int64_t vcenter = ay + (ah - h) / 2;
  const std::int64_t bottom = ay + ah - h;
  std::int64_t x = left;
  std::int64_t y = top;
  switch (placement) {
    case Placement::TopLeft:
      x = left;
      y = top;
      break;
    case Placement::TopCenter:
      x = hcenter;
      y = top;
      break;
    case Placement::TopRight:
      x = right;
      y = top;
      break;
    case Placement::LeftCenter:
      x = left;
      y = vcenter;
      break;
    case Placement::Center:
      x = hcenter;
      y = vcenter;
      break;
    case Placement::RightCenter:
      x = right;
      y = vcenter;
      break;
    case Placement::BottomLeft:
      x = left;
      y = bottom;
      break;
    case Placement::BottomCenter:
      x = hcenter;
      y = bottom;
      break;
    case Placement::BottomRight:
      x = right;
      y = bottom;
      break;
    default:
      break;
  }
  return PhysicalPosition{clamp_i32(x), clamp_i32(y)};
}

PhysicalPosition constrain(PhysicalPosition position, PhysicalSize window,
                           const MonitorInfo& monitor) {
  const std::int64_t ax = monitor.work_area_position.x;
  const std::int64_t ay = monitor.work_area_position.y;
  // The largest x that keeps the right edge inside: ax 0, aw 1920 and a width of 800 give 1120, so
  // an x of 1500 becomes 1120.
  const std::int64_t max_x = ax + std::int64_t{monitor.work_area_size.width} - window.width;
  const std::int64_t max_y = ay + std::int64_t{monitor.work_area_size.height} - window.height;
  // The lower bound is applied last. For a window wider than the area max_x lies below ax, and ax
  // must win; std::clamp would not do, as it requires its bounds in order.
  const std::int64_t x = std::max(ax, std::min<std::int64_t>(position.x, max_x));
  const std::int64_t y = std::max(ay, std::min<std::int64_t>(position.y, max_y));
  return PhysicalPosition{clamp_i32(x), clamp_i32(y)};
}

}  // namespace qp::shell::facilities
