/*
 * Hands out views of the embedded icon bytes without copying them.
 */
#include "config/window_icon.hpp"

namespace qp::embedded {
// Without extern, a const at namespace scope would have internal linkage.
extern const std::span<const std::uint8_t> window_icon_rgba;
extern const std::span<const std::uint8_t> tray_icon_png;
}  // namespace qp::embedded

namespace qp::config {

std::span<const std::uint8_t> default_window_icon_rgba() { return embedded::window_icon_rgba; }
std::span<const std::uint8_t> tray_icon_png() { return embedded::tray_icon_png; }

}  // namespace qp::config
