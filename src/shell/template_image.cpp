#include "shell/template_image.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace qp::shell {

namespace {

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
  return contrast_ratio(kWhite, *tray_background) >= contrast_ratio(kBlack, *tray_background)
             ? kWhite
             : kBlack;
}

}  // namespace qp::shell
