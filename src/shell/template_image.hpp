// Template images: a single-colour glyph whose shape is carried by its alpha
// channel, drawn in whatever colour stands out where it is shown.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "shell/types.hpp"

namespace qp::shell {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The glyph with every pixel's colour replaced by `colour` and its alpha
// kept. Bytes beyond whole RGBA pixels are copied unchanged.
RgbaImage recolour_template(const RgbaImage& glyph, Rgb colour);

// The glyph in `colour` on a ring of `outline` one pixel wide around its
// shape, for a host whose background is unknown: whichever the background,
// one of the two stands out from it.
RgbaImage outlined_template(const RgbaImage& glyph, Rgb colour, Rgb outline);

// Black or white, whichever stands out more from `colour`.
Rgb contrasting_outline(Rgb colour);

// The sRGB colour's relative luminance (0 for black, 1 for white) and the
// contrast ratio of two colours, (lighter + 0.05) / (darker + 0.05): from 1 to 21.
double relative_luminance(Rgb colour);
double contrast_ratio(Rgb a, Rgb b);

// The colour that most of the RGBA pixels have among those that are opaque
// (what a screen shot holds); nothing when none is.
std::optional<Rgb> most_common_colour(std::span<const std::uint8_t> rgba);

// A text colour reads at 4.5:1; below that the theme's colour gives way.
inline constexpr double kTemplateMinContrast = 4.5;

// The template glyph's colour on a tray: the foreground the tray publishes for
// its icons; otherwise the theme's foreground, unless it stands out less than
// kTemplateMinContrast from the tray's background as seen on the screen, then
// black or white, whichever stands out more there.
Rgb template_colour(std::optional<Rgb> tray_foreground, Rgb theme_foreground,
                    std::optional<Rgb> tray_background);

}  // namespace qp::shell
