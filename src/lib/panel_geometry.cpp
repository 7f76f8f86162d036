/*
 * Works out, in whole pixels, where the panel may lie on a monitor and against the tray. tray_edge
 * decides which edge the icon lies along, anchor_at_tray turns that into the line the panel
 * touches, and panel_y and panel_x place a panel of a given size against that line. Edges are
 * added and compared in 64 bits and narrowed only at the end. The functions keep no state, so
 * equal arguments give equal results.
 */
#include "lib/panel_geometry.hpp"

#include <algorithm>

#include "shell/pixel_math.hpp"

namespace qp {

using shell::MonitorInfo;
using shell::TrayRect;

namespace {

// The work area's edges and the icon's, as whole pixels.
struct Box {
  std::int64_t left, top, right, bottom;
};

// `right` and `bottom` lie one past the last pixel: a work area at x 0 and 1920 wide has right
// 1920.
Box work_area_of(const MonitorInfo& monitor) {
  const std::int64_t left = monitor.work_area_position.x;
  const std::int64_t top = monitor.work_area_position.y;
  return {left, top, left + shell::signed_width(monitor.work_area_size.width),
          top + shell::signed_width(monitor.work_area_size.height)};
}

Box icon_of(const TrayRect& tray) {
  // Position and size are truncated separately, so x 10.6 with width 24.6 gives right 34, not 35.
  const std::int64_t left = shell::truncate_to_i32(tray.x);
  const std::int64_t top = shell::truncate_to_i32(tray.y);
  return {left, top, left + shell::truncate_to_i32(tray.width),
          top + shell::truncate_to_i32(tray.height)};
}

// `from` clamped into lo..hi, where hi is raised to lo when it is smaller.
std::int32_t clamp_from(std::int64_t from, std::int64_t lo, std::int64_t hi) {
  // std::clamp is undefined when hi is below lo, which happens when the panel is larger than its
  // space. Raising hi pins the result to lo, so the overhang goes to the bottom or the right.
  return shell::saturate_i32(std::clamp(from, lo, std::max(lo, hi)));
}

}  // namespace

std::int32_t panel_margin_px(double scale) { return shell::round_to_i32(kPanelMarginPt * scale); }

std::int32_t tray_band_px(double scale) { return shell::truncate_to_i32(kTrayBandPt * scale); }

PanelXRange panel_x_range(const MonitorInfo& monitor, std::int32_t width) {
  const std::int64_t left = monitor.work_area_position.x;
  const std::int64_t margin = panel_margin_px(monitor.scale_factor);
  const std::int32_t lo = shell::saturate_i32(left + margin);
  // With a work area from 0 to 1920, scale 1 and a panel 360 wide, lo is 12 and hi is 1920 - 360 -
  // 12 = 1548.
  const std::int32_t hi = shell::saturate_i32(
      left + shell::signed_width(monitor.work_area_size.width) - width - margin);
  return {lo, std::max(lo, hi)};
}

TrayEdge tray_edge(const MonitorInfo& monitor, const TrayRect& tray) {
  const Box area = work_area_of(monitor);
  const Box icon = icon_of(tray);
  const std::int64_t band = tray_band_px(monitor.scale_factor);
  if (icon.top < area.top + band) return TrayEdge::Top;
  // With a work area from 0 to 1040 and a band of 40, an icon at rows 1045 to 1069 is past 1000
  // and counts as Bottom.
  if (icon.bottom > area.bottom - band) return TrayEdge::Bottom;
  if (icon.left < area.left + band) return TrayEdge::Left;
  if (icon.right > area.right - band) return TrayEdge::Right;
  // Comparing the sums of the edges compares the two middles without halving; a tie goes to Top.
  return icon.top + icon.bottom > area.top + area.bottom ? TrayEdge::Bottom : TrayEdge::Top;
}

PanelAnchor anchor_at_tray(const MonitorInfo& monitor, const TrayRect& tray) {
  const Box area = work_area_of(monitor);
  const Box icon = icon_of(tray);
  const TrayEdge edge = tray_edge(monitor, tray);
  const std::int32_t middle = shell::saturate_i32((icon.top + icon.bottom) / 2);
  switch (edge) {
    case TrayEdge::Top:
      return {edge, shell::saturate_i32(std::max(area.top, icon.bottom)), middle};
    case TrayEdge::Bottom:
      return {edge, shell::saturate_i32(std::min(area.bottom, icon.top)), middle};
    case TrayEdge::Left:
      return {edge, shell::saturate_i32(std::max(area.left, icon.right)), middle};
    case TrayEdge::Right:
      return {edge, shell::saturate_i32(std::min(area.right, icon.left)), middle};
  }
  return {edge, shell::saturate_i32(area.top), middle};
}

std::int32_t panel_y(const PanelAnchor& anchor, const MonitorInfo& monitor, std::int32_t height) {
  const Box area = work_area_of(monitor);
  // This falls above area.top when the panel is taller than the work area; clamp_from copes with
  // that.
  const std::int64_t lowest_top = area.bottom - height;
  switch (anchor.edge) {
    case TrayEdge::Top:
      return clamp_from(anchor.line, area.top, lowest_top);
    case TrayEdge::Bottom:
      return clamp_from(std::int64_t{anchor.line} - height, area.top, lowest_top);
    case TrayEdge::Left:
    case TrayEdge::Right:
      break;
  }
  // Beside a side tray the top and the bottom keep the margin the sides
  // keep under a tray along the top, as long as the panel fits between.
  const std::int64_t margin = panel_margin_px(monitor.scale_factor);
  // With a work area from 0 to 1040, height 1030 and margin 12, lowest_top is 10 and 12 <= -2
  // fails, so the margins are dropped and the panel is centred within 0 to 10.
  const bool margins_fit = area.top + margin <= lowest_top - margin;
  const std::int64_t centred = std::int64_t{anchor.middle} - shell::half(height);
  return margins_fit ? clamp_from(centred, area.top + margin, lowest_top - margin)
                     : clamp_from(centred, area.top, lowest_top);
}

std::int32_t panel_x(const PanelAnchor& anchor, const MonitorInfo& monitor, std::int32_t width,
                     std::int32_t along) {
  const Box area = work_area_of(monitor);
  switch (anchor.edge) {
    case TrayEdge::Left:
      return clamp_from(anchor.line, area.left, area.right - width);
    case TrayEdge::Right:
      return clamp_from(std::int64_t{anchor.line} - width, area.left, area.right - width);
    case TrayEdge::Top:
    case TrayEdge::Bottom:
      break;
  }
  // Returned without a clamp: keeping `along` within the side margins is up to the caller.
  return along;
}

shell::LogicalSize within_work_area(const MonitorInfo& monitor, shell::LogicalSize size) {
  // Dividing by the scale turns pixels into points, 1920 at 1.5 being 1280; a scale of zero or
  // less counts as 1 to keep the division meaningful.
  const double scale = monitor.scale_factor > 0 ? monitor.scale_factor : 1.0;
  return {std::min(size.width, monitor.work_area_size.width / scale),
          std::min(size.height, monitor.work_area_size.height / scale)};
}

}  // namespace qp
