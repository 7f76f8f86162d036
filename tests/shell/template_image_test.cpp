// Template images take the colour that stands out on the tray behind them.
#include "shell/template_image.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qp::shell::Rgb;
using qp::shell::RgbaImage;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kThemeDark{0x2e, 0x34, 0x36};
constexpr Rgb kThemeLight{0xee, 0xee, 0xec};

TEST(RecolourTemplate, EveryPixelTakesTheColourAndKeepsItsAlpha) {
  // Opaque, half-covered and empty pixels of a black glyph, and one that is
  // not black at all: the shape is in the alpha alone.
  const RgbaImage glyph{{0, 0, 0, 255, 0, 0, 0, 128, 0, 0, 0, 0, 200, 10, 90, 17}, 2, 2};
  const RgbaImage out = qp::shell::recolour_template(glyph, {0xf0, 0x80, 0x10});
  EXPECT_EQ(out.width, 2u);
  EXPECT_EQ(out.height, 2u);
  EXPECT_EQ(out.rgba, (std::vector<std::uint8_t>{0xf0, 0x80, 0x10, 255, 0xf0, 0x80, 0x10, 128, 0xf0,
                                                 0x80, 0x10, 0, 0xf0, 0x80, 0x10, 17}));
}

TEST(OutlinedTemplate, TheGlyphSitsOnARingOnePixelWideAndTheRestStaysClear) {
  // A 4 x 4 image with one opaque pixel at (1, 1) and a half-covered one at (2, 1).
  RgbaImage glyph{std::vector<std::uint8_t>(4 * 4 * 4, 0), 4, 4};
  glyph.rgba[(1 * 4 + 1) * 4 + 3] = 255;
  glyph.rgba[(1 * 4 + 2) * 4 + 3] = 128;
  const Rgb colour{0x2e, 0x34, 0x36};
  const RgbaImage out = qp::shell::outlined_template(glyph, colour, kWhite);
  const auto pixel = [&](int x, int y) {
    const auto* p = out.rgba.data() + (y * 4 + x) * 4;
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(pixel(1, 1), (std::vector<int>{0x2e, 0x34, 0x36, 255}));  // the glyph
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 255, 255, 255}));     // its ring
  EXPECT_EQ(pixel(0, 2), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(3, 2), (std::vector<int>{255, 255, 255, 128}));  // the half pixel's ring
  // Half glyph over a full ring: opaque, halfway between the two colours.
  EXPECT_EQ(pixel(2, 1)[3], 255);
  EXPECT_NEAR(pixel(2, 1)[0], (0x2e + 255) / 2, 1);
  EXPECT_EQ(pixel(0, 3)[3], 0);  // beyond the ring
  EXPECT_EQ(pixel(3, 0)[3], 128);
  EXPECT_EQ(pixel(3, 3)[3], 0);
}

TEST(OutlinedTemplate, TheRingIsBlackOrWhiteWhicheverStandsOutFromTheGlyph) {
  EXPECT_EQ(qp::shell::contrasting_outline(kThemeDark), kWhite);
  EXPECT_EQ(qp::shell::contrasting_outline(kThemeLight), kBlack);
  EXPECT_EQ(qp::shell::contrasting_outline(kBlack), kWhite);
  EXPECT_EQ(qp::shell::contrasting_outline(kWhite), kBlack);
}

struct ContrastCase {
  Rgb a;
  Rgb b;
  double ratio;
};

TEST(ContrastRatio, FollowsTheRelativeLuminanceOfSrgb) {
  const ContrastCase cases[] = {
      {kBlack, kWhite, 21.0},
      {kWhite, kBlack, 21.0},
      {{0x77, 0x77, 0x77}, kWhite, 4.48},
      {{0x76, 0x76, 0x76}, kWhite, 4.54},
      {kThemeDark, {0xdd, 0xdd, 0xdd}, 9.31},
      {{0x12, 0x34, 0x56}, {0x12, 0x34, 0x56}, 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(qp::shell::contrast_ratio(c.a, c.b), c.ratio, 0.01)
        << int{c.a.r} << " on " << int{c.b.r};
  }
}

TEST(MostCommonColour, CountsOpaquePixelsOnly) {
  // Three transparent white pixels, two opaque greys, one opaque black.
  const std::vector<std::uint8_t> pixels{255, 255, 255, 0, 255, 255, 255, 0,  255, 255, 255, 10, 80,
                                         80,  80,  255, 0, 0,   0,   255, 80, 80,  80,  255};
  EXPECT_EQ(qp::shell::most_common_colour(pixels), (Rgb{80, 80, 80}));
  EXPECT_EQ(qp::shell::most_common_colour(std::vector<std::uint8_t>{1, 2, 3, 0}), std::nullopt);
  EXPECT_EQ(qp::shell::most_common_colour({}), std::nullopt);
  // A tie goes to the smaller colour value, whatever the order.
  EXPECT_EQ(qp::shell::most_common_colour(std::vector<std::uint8_t>{9, 9, 9, 255, 1, 1, 1, 255}),
            (Rgb{1, 1, 1}));
}

struct ColourCase {
  const char* name;
  std::optional<Rgb> published;
  Rgb theme;
  std::optional<Rgb> background;
  Rgb expected;
};

TEST(TemplateColour, PublishedThenThemeThenWhatStandsOutOnTheTray) {
  const ColourCase cases[] = {
      {"the tray's own colour, even where it is faint",
       Rgb{0x30, 0x30, 0x30},
       kThemeDark,
       kBlack,
       {0x30, 0x30, 0x30}},
      {"nothing seen of the tray yet", std::nullopt, kThemeDark, std::nullopt, kThemeDark},
      {"a dark theme colour on a light tray", std::nullopt, kThemeDark, Rgb{0xdd, 0xdd, 0xdd},
       kThemeDark},
      {"a dark theme colour on a black tray", std::nullopt, kThemeDark, kBlack, kWhite},
      {"a light theme colour on a white tray", std::nullopt, kThemeLight, kWhite, kBlack},
      {"a light theme colour on a dark tray", std::nullopt, kThemeLight, Rgb{0x33, 0x33, 0x33},
       kThemeLight},
      {"mid grey: black stands out a little more", std::nullopt, kThemeDark, Rgb{0x77, 0x77, 0x77},
       kBlack},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qp::shell::template_colour(c.published, c.theme, c.background), c.expected) << c.name;
  }
}

}  // namespace
