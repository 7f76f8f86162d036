// Placing the panel under the tray icon, showing it, and hiding it on focus loss.
#include "lib/panel.hpp"

#include <gtest/gtest.h>

#include "lib/window_commands.hpp"
#include "lib_test_support.hpp"

namespace {

using qp::shell::MonitorInfo;
using qp::shell::PhysicalPosition;
using qp::shell::PhysicalSize;
using qp::shell::TrayRect;
using qp::testing::kT0;
using qp::testing::ScopedEnv;

// Adds nothing to the shared fixture, whose app_, state_, clock_, retina_ and add_panel() serve
// the tests below. Tests that need a differently prepared window make their own FakeApp but still
// hand in state_, so the time of the last showing carries over between apps within one test.
class PanelTest : public qp::testing::ShellLogicTest {};

// One showing of the panel, in physical pixels: the monitor and window as they stand before it,
// and the position expected after it.
struct PlacementCase {
  const char* name;
  MonitorInfo monitor;
  PhysicalSize panel_size;
  PhysicalPosition panel_position;  // before showing
  // When empty, no rectangle is stored in the app, and the placement has to start from
  // panel_position.
  std::optional<TrayRect> tray;
  PhysicalPosition expected;
};

// The panel is centred on the icon, then held inside the work area less a margin of 12 px times
// the scale. Worked example: 2400 + 60/2 - 760/2 = 2050, with y at the work area's top, 74. The
// icon at 2900 would give 2550, cut to 3024 - 760 - 24 = 2240; the one at 10 would give -340,
// raised to 24. In the narrow area the right limit, 800 - 760 - 24 = 16, falls left of the left
// limit, 124, and the left limit wins.
TEST_F(PanelTest, PlacesThePanelUnderTheTrayInsideTheWorkArea) {
  const MonitorInfo retina{{0, 74}, {3024, 1890}, 2.0};
  const PlacementCase cases[] = {
      {"worked example", retina, {760, 1240}, {0, 0}, TrayRect{2400, 0, 60, 48}, {2050, 74}},
      {"tray near the right edge",
       retina,
       {760, 1240},
       {0, 0},
       TrayRect{2900, 0, 60, 48},
       {2240, 74}},
      {"tray near the left edge", retina, {760, 1240}, {0, 0}, TrayRect{10, 0, 60, 48}, {24, 74}},
      {"work area narrower than panel and margins",
       {{100, 74}, {700, 1890}, 2.0},
       {760, 1240},
       {0, 0},
       TrayRect{400, 0, 60, 48},
       {124, 74}},
      {"second monitor at scale 1",
       {{3024, 25}, {1920, 1025}, 1.0},
       {380, 620},
       {0, 0},
       TrayRect{4000, 0, 40, 24},
       {3830, 25}},
      {"no tray rectangle, panel low on the screen",
       retina,
       {760, 1240},
       {500, 300},
       std::nullopt,
       {2240, 74}},
      {"no tray rectangle, panel at the band's edge",
       retina,
       {760, 1240},
       {500, 154},
       std::nullopt,
       {500, 74}},
      {"no tray rectangle, panel left of the margin",
       retina,
       {760, 1240},
       {5, 0},
       std::nullopt,
       {24, 74}},
      {"no tray rectangle, panel right of the margin",
       retina,
       {760, 1240},
       {2600, 100},
       std::nullopt,
       {2240, 74}},
  };
  for (const auto& c : cases) {
    auto app = qp::shell::fake::FakeApp::create();
    auto panel = qp::testing::placed_panel(*app, c.monitor, c.panel_size, c.panel_position);
    // Without a rectangle the panel's own y decides. Down to the band's edge, 74 + 80 = 154, its x
    // is kept and clamped: 500 stays, 5 becomes 24, 2600 becomes 2240. At y 300 it is below the
    // band and goes to the right end, 2240.
    if (c.tray) app->tray_rect_state().store(*c.tray);
    qp::show_panel(app, *state_);
    EXPECT_EQ(panel->position(), c.expected) << c.name;
    EXPECT_TRUE(panel->visible()) << c.name;
  }
}

// Trays of other desktops: along the top or the bottom, reserving their band
// (the work area leaves them out) or not (the work area covers them).
TEST_F(PanelTest, PlacesThePanelAgainstTheTraysEdge) {
  const PhysicalSize panel{380, 620};
  const MonitorInfo under_top_tray{{0, 28}, {1920, 1052}, 1.0};
  const MonitorInfo over_bottom_tray{{0, 0}, {1920, 1050}, 1.0};
  // This area also covers the tray, so its edges cannot keep the panel off the icon; the icon's
  // own edges have to.
  const MonitorInfo whole_screen{{0, 0}, {1920, 1080}, 1.0};
  // The work area ends at 1080 + 2100 = 3180, above the icon's top at 3188, so the 1240 px high
  // panel lands at 3180 - 1240 = 1940.
  const MonitorInfo lower_monitor{{0, 1080}, {3840, 2100}, 2.0};
  // The x is found as before: 1000 + 12 - 190 = 822, between the limits 12 and 1920 - 380 - 12 =
  // 1528. A top icon puts the panel at the lower of the icon's bottom and the area's top: 28 with
  // the band, 2 + 24 = 26 without. A bottom icon ends the panel at the higher of the icon's top
  // and the area's bottom: 1050 - 620 = 430 with the band, 1054 - 620 = 434 without.
  const PlacementCase cases[] = {
      {"top tray with its band",
       under_top_tray,
       panel,
       {0, 0},
       TrayRect{1000, 2, 24, 24},
       {822, 28}},
      {"bottom tray with its band",
       over_bottom_tray,
       panel,
       {0, 0},
       TrayRect{1000, 1053, 24, 24},
       {822, 430}},
      {"top tray without a band",
       whole_screen,
       panel,
       {0, 0},
       TrayRect{1000, 2, 24, 24},
       {822, 26}},
      {"bottom tray without a band",
       whole_screen,
       panel,
       {0, 0},
       TrayRect{1000, 1054, 24, 24},
       {822, 434}},
      {"bottom tray, icon at the right edge",
       over_bottom_tray,
       panel,
       {0, 0},
       TrayRect{1900, 1053, 20, 24},
       {1528, 430}},
      {"bottom tray, icon at the left edge",
       over_bottom_tray,
       panel,
       {0, 0},
       TrayRect{0, 1053, 20, 24},
       {12, 430}},
      {"bottom tray, work area lower than the panel",
       {{0, 0}, {1920, 500}, 1.0},
       panel,
       {0, 0},
       TrayRect{1000, 1053, 24, 24},
       {822, 0}},
      {"top tray without a band, little room under the icon",
       {{0, 0}, {1920, 640}, 1.0},
       panel,
       {0, 0},
       TrayRect{1000, 2, 24, 24},
       {822, 20}},
      {"bottom tray of the lower monitor at scale 2",
       lower_monitor,
       {760, 1240},
       {0, 0},
       TrayRect{2000, 3188, 48, 48},
       {1644, 1940}},
      {"top tray of the lower monitor at scale 2",
       {{0, 1136}, {3840, 2104}, 2.0},
       {760, 1240},
       {0, 0},
       TrayRect{2000, 1084, 48, 48},
       {1644, 1136}},
  };
  for (const auto& c : cases) {
    auto app = qp::shell::fake::FakeApp::create();
    auto window = qp::testing::placed_panel(*app, c.monitor, c.panel_size, c.panel_position);
    // The rows of this table all carry a rectangle, which the unchecked dereference relies on.
    app->tray_rect_state().store(*c.tray);
    qp::show_panel(app, *state_);
    // Two rows are short of height. In the 500 px area, 500 - 620 = -120 is raised to the area's
    // top, 0. In the 640 px area the panel would start at the icon's bottom, 26, but is drawn up
    // to 640 - 620 = 20 to end inside the area.
    EXPECT_EQ(window->position(), c.expected) << c.name;
  }
}

struct ScaleCase {
  double scale;
  std::int32_t margin;
  std::int32_t band;
};

TEST_F(PanelTest, MarginAndBandFollowTheScaleFactor) {
  // The margin is 12 px and the band 40 px at scale 1. Scale 1.125 pins the rounding: 12 * 1.125 =
  // 13.5 becomes 14, not 13.
  const ScaleCase cases[] = {{1.0, 12, 40},  {1.125, 14, 45}, {1.25, 15, 50}, {1.5, 18, 60},
                             {1.75, 21, 70}, {2.0, 24, 80},   {3.0, 36, 120}};
  for (const auto& c : cases) {
    EXPECT_EQ(qp::panel_margin_px(c.scale), c.margin) << c.scale;
    EXPECT_EQ(qp::tray_band_px(c.scale), c.band) << c.scale;
    // Through the placement: inside the band the panel keeps to the left
    // margin, one pixel below it goes to the right end.
    const MonitorInfo monitor{{0, 30}, {4000, 2000}, c.scale};
    // The band's edge belongs to the band. At scale 2 a panel at y 30 + 80 = 110 stays left, its x
    // of 0 raised to 24, while one at 111 goes to 4000 - 1000 - 24 = 2976. No tray rectangle is
    // stored here, since one would decide the x instead.
    for (const std::int32_t below : {0, 1}) {
      auto app = qp::shell::fake::FakeApp::create();
      auto panel = app->add_window("panel");
      panel->set_monitor(monitor);
      panel->set_outer_size({1000, 1000});
      panel->set_outer_position({0, 30 + c.band + below});
      qp::show_panel(app, *state_);
      const std::int32_t expected_x = below == 0 ? c.margin : 4000 - 1000 - c.margin;
      EXPECT_EQ(panel->position(), (PhysicalPosition{expected_x, 30})) << c.scale;
    }
  }
}

TEST_F(PanelTest, ShowingAnchorsClampsShowsFocusesAndEmitsInThatOrder) {
  auto panel = add_panel();
  app_->tray_rect_state().store({2400, 0, 60, 48});
  qp::show_panel(app_, *state_);
  // Two moves are expected: the anchoring to the icon gives y 0, then the clamp lowers the panel
  // to the work area's top, 74. Both come before "show", so the panel does not appear in one place
  // and jump to another.
  EXPECT_EQ(panel->actions(),
            (std::vector<std::string>{"set_position 2050,0", "set_position 2050,74", "show",
                                      "set_focus"}));
  const auto log = app_->log();
  ASSERT_FALSE(log.empty());
  // The page is told last, once the window is placed, shown and focused.
  EXPECT_EQ(log.back(), "emit_to panel panel://opened");
  ASSERT_EQ(app_->emitted().size(), 1u);
  EXPECT_EQ(app_->emitted()[0].target, "panel");
  EXPECT_TRUE(app_->emitted()[0].payload.is_null());
  EXPECT_TRUE(panel->focused());
  EXPECT_EQ(state_->opened_at_ms(), static_cast<std::uint64_t>(kT0));
}

// With no monitor there is neither a scale nor a work area, so even the anchoring is left out
// although a tray rectangle is stored. The showing and the event do not depend on it.
TEST_F(PanelTest, WithoutAMonitorThePanelIsShownWhereItIs) {
  auto panel = app_->add_window("panel");
  panel->set_outer_size({760, 1240});
  panel->set_outer_position({7, 9});
  app_->tray_rect_state().store({2400, 0, 60, 48});
  qp::show_panel(app_, *state_);
  EXPECT_EQ(panel->position(), (PhysicalPosition{7, 9}));
  EXPECT_EQ(panel->actions(), (std::vector<std::string>{"show", "set_focus"}));
  EXPECT_EQ(app_->emitted().size(), 1u);
}

TEST_F(PanelTest, FailedReadsSkipTheClampButNotTheShowing) {
  {
    auto panel = add_panel();
    // The anchoring needs the monitor and the size but not the old position, so it still moves the
    // panel. The clamp starts from the position read back and is the step that drops out.
    panel->fail("outer_position");
    app_->tray_rect_state().store({2400, 0, 60, 48});
    qp::show_panel(app_, *state_);
    EXPECT_EQ(panel->position(), (PhysicalPosition{2050, 0}));  // anchored, not clamped
    EXPECT_TRUE(panel->visible());
  }
  {
    auto app = qp::shell::fake::FakeApp::create();
    auto panel = app->add_window("panel");
    panel->set_monitor(retina_);
    // Without a size the panel cannot be centred either, so both moves are skipped and it stays at
    // (7, 9).
    panel->fail("outer_size");
    panel->set_outer_position({7, 9});
    app->tray_rect_state().store({2400, 0, 60, 48});
    qp::show_panel(app, *state_);
    EXPECT_EQ(panel->position(), (PhysicalPosition{7, 9}));
    EXPECT_TRUE(panel->visible());
    EXPECT_EQ(app->emitted().size(), 1u);
  }
}

TEST_F(PanelTest, FailingWindowOperationsAndEmitAreIgnored) {
  auto panel = add_panel();
  panel->fail("set_position");
  panel->fail("show");
  app_->fail("emit_to");
  app_->tray_rect_state().store({2400, 0, 60, 48});
  qp::show_panel(app_, *state_);
  // The fake records an operation even when it is told to fail it. The second move goes to 24
  // rather than 2050 because the clamp works from the position read back, and the failed anchoring
  // left that unchanged.
  EXPECT_EQ(panel->actions(), (std::vector<std::string>{"set_position 2050,0", "set_position 24,74",
                                                        "show", "set_focus"}));
  EXPECT_TRUE(panel->focused());
  EXPECT_TRUE(app_->emitted().empty());
}

// A window under another label does not stand in for the panel. The showing time must stay 0 too:
// a stamp without a showing would start a grace period for nothing.
TEST_F(PanelTest, WithoutAPanelNothingHappens) {
  app_->add_window("settings");
  qp::show_panel(app_, *state_);
  qp::toggle_panel(app_, *state_);
  EXPECT_TRUE(app_->log().empty());
  EXPECT_EQ(state_->opened_at_ms(), 0u);
}

TEST_F(PanelTest, ShowingTwiceEmitsTwice) {
  auto panel = add_panel();
  qp::show_panel(app_, *state_);
  // The second showing has to move the stored time as well, so that the grace against focus loss
  // runs from the latest showing.
  clock_.set_ms(kT0 + 50);
  qp::show_panel(app_, *state_);
  EXPECT_EQ(app_->emitted().size(), 2u);
  EXPECT_EQ(state_->opened_at_ms(), static_cast<std::uint64_t>(kT0 + 50));
}

TEST_F(PanelTest, ToggleHidesAVisiblePanelAndEmitsNothing) {
  auto panel = add_panel();
  panel->set_visible(true);
  panel->set_outer_position({111, 74});
  qp::toggle_panel(app_, *state_);
  EXPECT_FALSE(panel->visible());
  EXPECT_EQ(panel->actions(), std::vector<std::string>{"hide"});
  EXPECT_TRUE(app_->emitted().empty());
  EXPECT_EQ(state_->opened_at_ms(), 0u);
}

TEST_F(PanelTest, ToggleShowsAHiddenPanelOrOneWhoseVisibilityIsUnknown) {
  auto panel = add_panel();
  qp::toggle_panel(app_, *state_);
  EXPECT_TRUE(panel->visible());
  EXPECT_EQ(app_->emitted().size(), 1u);

  auto app = qp::shell::fake::FakeApp::create();
  auto unknown = app->add_window("panel");
  unknown->set_visible(true);
  // A failed visibility read counts as hidden. The toggle then shows a panel that may already be
  // visible, which is harmless, instead of hiding one that the user asked for.
  unknown->fail("is_visible");
  qp::toggle_panel(app, *state_);
  EXPECT_EQ(unknown->actions(), (std::vector<std::string>{"show", "set_focus"}));
  EXPECT_EQ(app->emitted().size(), 1u);
}

TEST_F(PanelTest, DebugAnchorWritesOneLineAboutThePlacement) {
  auto panel = add_panel();
  app_->tray_rect_state().store({2400, 0, 60, 48});
  ::testing::internal::CaptureStderr();
  qp::show_panel(app_, *state_);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // The variable's presence switches the line on, so an empty value is enough. The line's pos is
  // the anchored position before the clamp, and the pair after the arrow is the result.
  ScopedEnv anchor("QP_DEBUG_ANCHOR", "");
  ::testing::internal::CaptureStderr();
  qp::show_panel(app_, *state_);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[quibblepad] anchor: scale=2 work_area=PhysicalPosition { x: 0, y: 74 }/"
            "PhysicalSize { width: 3024, height: 1890 } size=PhysicalSize { width: 760, height: "
            "1240 } pos=PhysicalPosition { x: 2050, y: 0 } -> (2050, 74)\n");
}

TEST_F(PanelTest, DebugAnchorWritesNothingWhenThereIsNoClamp) {
  ScopedEnv anchor("QP_DEBUG_ANCHOR", "1");
  // This window has no monitor, so the clamp that the line describes does not take place.
  auto panel = app_->add_window("panel");
  ::testing::internal::CaptureStderr();
  qp::show_panel(app_, *state_);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(panel->visible());
}

TEST_F(PanelTest, AnchorLineWritesFractionalScalesAsPlainDecimals) {
  const auto line =
      qp::anchor_line({{-1920, 25}, {1920, 1055}, 1.25}, {475, 775}, {-10, 3}, {-1905, 25});
  EXPECT_EQ(line,
            "[quibblepad] anchor: scale=1.25 work_area=PhysicalPosition { x: -1920, y: 25 }/"
            "PhysicalSize { width: 1920, height: 1055 } size=PhysicalSize { width: 475, height: "
            "775 } pos=PhysicalPosition { x: -10, y: 3 } -> (-1905, 25)\n");
  // The space after 1.5 is part of the search, so padded output such as 1.500000 would fail.
  EXPECT_NE(qp::anchor_line({{0, 0}, {1, 1}, 1.5}, {}, {}, {}).find("scale=1.5 "),
            std::string::npos);
}

struct FocusLossCase {
  const char* name;
  std::int64_t lost_after_ms;  // wall clock at the focus loss, relative to the showing
  const char* keep_panel;      // QP_KEEP_PANEL, or nothing
  bool stays_visible;
};

// The grace is 400 ms, and its end is exclusive: 399 keeps the panel, 400 hides it. QP_KEEP_PANEL
// works by being set, so an empty value and "0" both keep the panel. A clock set back counts as no
// time passed; a wrapped unsigned difference would look like a very long time and hide the panel.
TEST_F(PanelTest, FocusLossHidesThePanelAfterTheGraceUnlessKept) {
  const FocusLossCase cases[] = {
      {"100 ms after showing", 100, nullptr, true},
      {"399 ms after showing", 399, nullptr, true},
      {"400 ms after showing", 400, nullptr, false},
      {"a minute after showing", 60'000, nullptr, false},
      {"kept with an empty value", 60'000, "", true},
      {"kept with a value", 400, "0", true},
      {"clock set back", -5'000, nullptr, true},
  };
  for (const auto& c : cases) {
    ScopedEnv keep("QP_KEEP_PANEL", c.keep_panel);
    auto app = qp::shell::fake::FakeApp::create();
    auto panel = app->add_window("panel");
    // The previous row left the shared clock moved. It must be back at kT0 before the showing
    // stamps it, and may move on only afterwards.
    clock_.set_ms(kT0);
    qp::show_panel(app, *state_);
    clock_.set_ms(kT0 + c.lost_after_ms);
    qp::handle_window_event(*state_, *panel,
                            {.kind = qp::shell::WindowEvent::Kind::Focused,
                             .focused = false,
                             .close_request = nullptr});
    EXPECT_EQ(panel->visible(), c.stays_visible) << c.name;
  }
}

TEST_F(PanelTest, AfterTheClockIsSetBackThePanelStaysUntilTheGracePassesTheStoredTime) {
  auto panel = add_panel();
  qp::show_panel(app_, *state_);
  const auto lose_focus = [&] {
    qp::handle_window_event(*state_, *panel,
                            {.kind = qp::shell::WindowEvent::Kind::Focused,
                             .focused = false,
                             .close_request = nullptr});
  };
  // A kept panel does not renew the stored time, so the three losses in a row are measured against
  // the same kT0: a day before, 1 ms before and 399 ms after it.
  for (const std::int64_t at : {kT0 - 86'400'000, kT0 - 1, kT0 + 399}) {
    clock_.set_ms(at);
    lose_focus();
    EXPECT_TRUE(panel->visible()) << at - kT0;
  }
  clock_.set_ms(kT0 + 400);
  lose_focus();
  EXPECT_FALSE(panel->visible());
}

// The stored time is still 0, so the time passed is the whole clock reading since the epoch, far
// beyond the grace.
TEST_F(PanelTest, FocusLossBeforeAnyShowingHides) {
  auto panel = add_panel();
  panel->set_visible(true);
  qp::on_panel_focus_lost(*panel, *state_);
  EXPECT_FALSE(panel->visible());
}

TEST(UnixMs, CountsWholeMillisecondsAndClampsBeforeTheEpoch) {
  using std::chrono::system_clock;
  // The tick of system_clock is up to the standard library, so the nanoseconds are cast to it
  // explicitly.
  const auto at = [](std::chrono::nanoseconds ns) {
    return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(ns));
  };
  // 1'234'567'999'999 ns is 1'234'567.999999 ms; the fraction is cut off, not rounded up. Times
  // before the epoch give 0, because the unsigned result cannot hold a negative count.
  EXPECT_EQ(qp::unix_ms(at(std::chrono::nanoseconds(1'234'567'999'999))), 1'234'567u);
  EXPECT_EQ(qp::unix_ms(at(std::chrono::nanoseconds(0))), 0u);
  EXPECT_EQ(qp::unix_ms(at(std::chrono::nanoseconds(-1))), 0u);
  EXPECT_EQ(qp::unix_ms(at(std::chrono::hours(-24))), 0u);
  // The real clock reads after the epoch.
  EXPECT_GT(qp::PanelState().now_ms(), 1'600'000'000'000u);
}

}  // namespace
