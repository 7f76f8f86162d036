/*
 * Paints single-colour glyphs and works out which colour they should have. Painting rewrites the
 * colour bytes in a copy of the image, so the source stays as it was. Choosing rests on luminance:
 * channels are made linear and weighted into one luminance, and two luminances give the contrast
 * ratio that decides between the theme's colour, black and white. A separate count over opaque
 * pixels finds an image's prevailing colour. The functions share no state and need no order of
 * calls.
 */
#include "shell/template_image.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace qp::shell {

namespace {

// Undoes the sRGB transfer curve, since luminance weights apply to linear light. Dark values take
// the straight part of the curve: 10 gives 0.039 and is divided, 11 gives 0.043 and goes through
// the power.
double linear_channel(std::uint8_t value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

}  // namespace

RgbaImage recolour_template(const RgbaImage& glyph, Rgb colour) {
  RgbaImage out = glyph;
  const std::size_t pixels = out.rgba.size() / 4;
  for (std::size_t i = 0; i < pixels; ++i) {
    out.rgba[4 * i] = colour.r;
    out.rgba[4 * i + 1] = colour.g;
    out.rgba[4 * i + 2] = colour.b;
  }
  return out;
}

RgbaImage outlined_template(const RgbaImage& glyph, Rgb colour, Rgb outline) {
  RgbaImage out = glyph;
  const std::size_t width = glyph.width;
  const std::size_t height = glyph.height;
  // The loops below index by width and height, so a buffer too short for them would be read past
  // its end; such an image is just recoloured, without a ring.
  if (glyph.rgba.size() < width * height * 4) return recolour_template(glyph, colour);
  const auto alpha = [&](std::size_t x, std::size_t y) {
    return glyph.rgba[(y * width + x) * 4 + 3];
  };
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      // The ring is the glyph grown by one pixel in every direction.
      std::uint8_t ring = 0;
      // The bounds are clamped to the image. Coordinates are unsigned, so y - 1 at row 0 would
      // wrap to a huge value.
      for (std::size_t ny = y > 0 ? y - 1 : 0; ny <= std::min(y + 1, height - 1); ++ny) {
        for (std::size_t nx = x > 0 ? x - 1 : 0; nx <= std::min(x + 1, width - 1); ++nx) {
          ring = std::max(ring, alpha(nx, ny));
        }
      }
      // The glyph over the ring.
      const double a = alpha(x, y) / 255.0;
      // The ring fills what the glyph leaves uncovered. With alpha 128 beside a 255 neighbour, a
      // is 0.502 and r is 0.498, so the pixel becomes fully opaque.
      const double r = ring / 255.0 * (1.0 - a);
      const double total = a + r;
      std::uint8_t* pixel = out.rgba.data() + (y * width + x) * 4;
      // Colours are weighted by their share of the total and divided by it, because the image
      // keeps colour separate from alpha. A fully clear pixel has a total of 0 and gets 0 instead
      // of a division by zero.
      const auto mix = [&](std::uint8_t top, std::uint8_t under) {
        return total <= 0 ? std::uint8_t{0}
                          : static_cast<std::uint8_t>(std::lround((top * a + under * r) / total));
      };
      pixel[0] = mix(colour.r, outline.r);
      pixel[1] = mix(colour.g, outline.g);
      pixel[2] = mix(colour.b, outline.b);
      pixel[3] = static_cast<std::uint8_t>(std::lround(total * 255.0));
    }
  }
  return out;
}

Rgb contrasting_outline(Rgb colour) {
  return contrast_ratio(colour, kBlack) >= contrast_ratio(colour, kWhite) ? kBlack : kWhite;
}

double relative_luminance(Rgb colour) {
  return 0.2126 * linear_channel(colour.r) + 0.7152 * linear_channel(colour.g) +
         0.0722 * linear_channel(colour.b);
}

double contrast_ratio(Rgb a, Rgb b) {
  const double la = relative_luminance(a);
  const double lb = relative_luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::optional<Rgb> most_common_colour(std::span<const std::uint8_t> rgba) {
  std::unordered_map<std::uint32_t, std::size_t> counts;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    if (rgba[i + 3] != 255) continue;
    const std::uint32_t key =
        std::uint32_t{rgba[i]} << 16 | std::uint32_t{rgba[i + 1]} << 8 | std::uint32_t{rgba[i + 2]};
    ++counts[key];
  }
  if (counts.empty()) return std::nullopt;
  // The smaller colour value wins a tie, so the answer never depends on the map's order.
  const auto best = std::ranges::max_element(counts, [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second < b.second : a.first > b.first;
  });
  const std::uint32_t key = best->first;
  return Rgb{static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8),
             static_cast<std::uint8_t>(key)};
}

Rgb template_colour(std::optional<Rgb> tray_foreground, Rgb theme_foreground,
                    std::optional<Rgb> tray_background) {
  if (tray_foreground) return *tray_foreground;
  if (!tray_background ||
      contrast_ratio(theme_foreground, *tray_background) >= kTemplateMinContrast) {
    return theme_foreground;
  }
  // On a mid grey of 128 (luminance about 0.216) white reaches 3.9 and black 5.3, so black is
  // returned.
  return contrast_ratio(kWhite, *tray_background) >= contrast_ratio(kBlack, *tray_background)
             ? kWhite
             : kBlack;
}

}  // namespace qp::shell
