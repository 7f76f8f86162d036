/*
 * Centres a window horizontally on the stored tray rectangle, giving up before any move when the
 * rectangle, a monitor or the window's size cannot be had.
 */
#include "shell/positioner.hpp"

#include "shell/pixel_math.hpp"

namespace qp::shell {

ShellResult<void> move_window_to_tray(Window& window, const TrayRectSlot& slot) {
  const auto rect = slot.load();
  if (!rect) return std::unexpected(ShellError{std::string(kTrayPositionNotSet)});
  if (!window.current_monitor()) {
    return std::unexpected(ShellError{std::string(kNoMonitorForWindow)});
  }
  const auto size = window.outer_size();
  if (!size) return std::unexpected(size.error());
  // Summed in 64 bits: x 100, window 301 and tray 24 wide give 100 - 150 + 12 = -38.
  const std::int64_t x = std::int64_t{truncate_to_i32(rect->x)} - half(signed_width(size->width)) +
                         half(truncate_to_i32(rect->width));
  return window.set_position(PhysicalPosition{saturate_i32(x), truncate_to_i32(rect->y)});
}

}  // namespace qp::shell
