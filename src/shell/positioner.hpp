// The window positioner's tray placement: a window centred under the tray
// icon's last rectangle.
#pragma once

#include "shell/tray_slot.hpp"
#include "shell/window.hpp"

namespace qp::shell {

inline constexpr std::string_view kTrayPositionNotSet = "Tray position not set";
inline constexpr std::string_view kNoMonitorForWindow = "No monitor found for the window";

// Moves `window` so that its top edge lies on the tray rectangle's top and its
// centre under the rectangle's centre:
//   x = T(tray x) - H(outer width) + H(T(tray width)),  y = T(tray y)
// (T truncates toward zero, H halves truncating toward zero). The slot's lock
// is held only while the rectangle is read.
ShellResult<void> move_window_to_tray(Window& window, const TrayRectSlot& slot);

}  // namespace qp::shell
