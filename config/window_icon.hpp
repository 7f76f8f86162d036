// The default window icon (32 x 32 RGBA) and the tray icon (36 x 36 PNG).
#pragma once

#include <cstdint>
#include <span>

namespace qp::config {

std::span<const std::uint8_t> default_window_icon_rgba();
std::span<const std::uint8_t> tray_icon_png();

}  // namespace qp::config
