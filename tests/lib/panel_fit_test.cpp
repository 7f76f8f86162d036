// Sizing the panel to its content and moving it when its width changes.
#include "lib/panel_fit.hpp"

#include <gtest/gtest.h>

#include "lib_test_support.hpp"

namespace {

using qp::PanelFit;
using qp::shell::LogicalSize;
using qp::shell::MonitorInfo;
using qp::shell::PhysicalPosition;
using qp::shell::PhysicalSize;

// Each test gets its own fixture, so the panel state starts fresh per test but is shared by all
// cases looped over inside one. Where a case depends on the remembered fit, it has to set it
// first.
class PanelFitTest : public qp::testing::ShellLogicTest {};

// Panel width and positions are in physical pixels while the width asked for is in points, so at
// scale 2.0 a panel 760 wide and a request for 380 are the same width.
struct FitCase {
  const char* name;
  // An empty value means no growth is in effect: expanded is false and the saved x is 0.
  PanelFit fit_before;
  MonitorInfo monitor;
  std::uint32_t panel_width;  // physical, before the call
  PhysicalPosition panel_position;
  double width;  // asked for, logical
  PhysicalPosition expected_position;
  PanelFit expected_fit;
  double set_width = 0;  // the width set, when the work area cuts the one asked for
};

// Widths are compared in pixels. A growth keeps the panel's centre, x + old / 2 - new / 2, then
// holds it between the side margins of 12 points, and remembers the old x unless a growth is
// already in effect. A shrink after a growth goes back to that x and clears only the expanded
// flag; any other shrink keeps the centre.
TEST_F(PanelFitTest, OneCall) {
  const MonitorInfo retina{{0, 74}, {3024, 1890}, 2.0};
  // On the retina screen a 760 pixel panel at 2240 growing to 1520 would be centred at 2240 + 380
  // - 760 = 1860, but the right limit is 3024 - 24 - 1520 = 1480. When the width fills the whole
  // work area the right limit falls below the left one and the left margin wins: 100 + 24 = 124 on
  // the 1000 pixel area, 24 on the retina one.
  const FitCase cases[] = {
      {"same width: only the height changes",
       {true, 123},
       retina,
       760,
       {2000, 74},
       380,
       {2000, 74},
       {true, 123}},
      {"growth near the right edge keeps the margin",
       {},
       retina,
       760,
       {2240, 74},
       760,
       {1480, 74},
       {true, 2240}},
      {"growth in the middle keeps the centre",
       {},
       retina,
       760,
       {1000, 74},
       760,
       {620, 74},
       {true, 1000}},
      {"growth near the left edge keeps the margin",
       {},
       retina,
       760,
       {100, 74},
       760,
       {24, 74},
       {true, 100}},
      {"growth wider than the work area",
       {},
       {{100, 0}, {1000, 1600}, 2.0},
       760,
       {300, 0},
       760,
       {124, 0},
       {true, 300},
       500},
      {"a further growth keeps the first saved x",
       {true, 2240},
       retina,
       1000,
       {1480, 74},
       760,
       {1220, 74},
       {true, 2240}},
      {"shrink after growth returns to the saved x",
       {true, 2240},
       retina,
       1520,
       {900, 74},
       380,
       {2240, 74},
       {false, 2240}},
      {"shrink without growth keeps the centre",
       {},
       retina,
       1520,
       {1000, 74},
       380,
       {1380, 74},
       {false, 0}},
      {"380.25 points at 2.0 is 761 pixels: a growth in place",
       {},
       retina,
       760,
       {2000, 74},
       380.25,
       {2000, 74},
       {true, 2000}},
      {"a width beyond the pixel range is cut to the work area",
       {},
       retina,
       760,
       {2000, 74},
       1e12,
       {24, 74},
       {true, 2000},
       1512},
      {"scale 1.5 rounds halves away from zero",
       {},
       {{0, 0}, {2880, 1800}, 1.5},
       570,
       {1000, 0},
       500.333,
       {910, 0},
       {true, 1000}},  // 750.4995 -> 750
  };
  for (const auto& c : cases) {
    auto app = qp::shell::fake::FakeApp::create();
    auto panel =
        qp::testing::placed_panel(*app, c.monitor, {c.panel_width, 1240}, c.panel_position);
    // Without this the expanded flag and saved x left by the previous case would decide where this
    // one moves.
    state_->set_fit(c.fit_before);
    // 640 points fit into every work area of the table, so only the width can be cut here.
    qp::fit_panel(app, *state_, c.width, 640);
    EXPECT_EQ(panel->position(), c.expected_position) << c.name;
    // The size is set in the points asked for, fractions included: 380.25 stays 380.25 although
    // the move is worked out with 761 pixels.
    EXPECT_EQ(panel->last_logical_size(),
              (LogicalSize{c.set_width > 0 ? c.set_width : c.width, 640}))
        << c.name;
    const auto fit = state_->fit();
    EXPECT_EQ(fit.expanded, c.expected_fit.expanded) << c.name;
    EXPECT_EQ(fit.saved_x, c.expected_fit.saved_x) << c.name;
  }
}

// Doubling 1e308 for the scale passes the largest double, about 1.8e308, so the cut has to hold
// even for a width that becomes infinite in pixels.
TEST_F(PanelFitTest, TheSizeNeverExceedsTheWorkArea) {
  // The work area of retina_ is 3024 x 1890 pixels at 2.0: 1512 x 945 points.
  struct Case {
    double width, height;
    LogicalSize expected;
  };
  const Case cases[] = {
      {1e308, 640, {1512, 640}}, {380, 1e308, {380, 945}},     {1e308, 1e308, {1512, 945}},
      {1512, 945, {1512, 945}},  {1512.5, 945.5, {1512, 945}},
  };
  for (const auto& c : cases) {
    auto app = qp::shell::fake::FakeApp::create();
    auto panel = app->add_window("panel");
    panel->set_monitor(retina_);
    panel->set_outer_size({760, 1240});
    panel->set_outer_position({2240, 74});
    qp::fit_panel(app, *state_, c.width, c.height);
    EXPECT_EQ(panel->last_logical_size(), c.expected) << c.width << " x " << c.height;
    // Every expected size is a whole number of points, so doubling it gives exact pixels and the
    // casts drop nothing.
    EXPECT_EQ(panel->size(), (PhysicalSize{static_cast<std::uint32_t>(c.expected.width * 2),
                                           static_cast<std::uint32_t>(c.expected.height * 2)}))
        << c.width << " x " << c.height;
  }
  // Known monitor, unknown position: the size is still cut.
  auto app = qp::shell::fake::FakeApp::create();
  auto panel = app->add_window("panel");
  panel->set_monitor(retina_);
  panel->fail("outer_position");
  qp::fit_panel(app, *state_, 1e308, 1e308);
  EXPECT_EQ(panel->last_logical_size(), (LogicalSize{1512, 945}));
}

// 380 points are the 760 pixels the panel already has, so no set_position may appear in the
// actions. Placing the window during set-up is not recorded there.
TEST_F(PanelFitTest, SameWidthSetsOnlyTheSize) {
  auto panel = add_panel();
  panel->set_outer_position({2000, 74});
  qp::fit_panel(app_, *state_, 380, 512);
  EXPECT_EQ(panel->actions(), std::vector<std::string>{"set_size 380,512"});
  EXPECT_EQ(panel->size(), (PhysicalSize{760, 1024}));
}

// All cases run at scale 1.0, where the pixels of the panel and the points asked for are the same
// numbers.
struct TrayFitCase {
  const char* name;
  MonitorInfo monitor;
  qp::shell::TrayRect tray;
  PhysicalSize panel_size;
  PhysicalPosition panel_position;
  LogicalSize asked;
  PhysicalPosition expected;
};

// Above a tray at the bottom the panel's bottom edge stays on the tray when
// its height changes; under a tray at the top its top edge does.
TEST_F(PanelFitTest, ThePanelKeepsToTheTraysEdge) {
  const MonitorInfo over_bottom_tray{{0, 0}, {1920, 1050}, 1.0};
  const qp::shell::TrayRect bottom_icon{1000, 1053, 24, 24};
  // The bottom edge stays at 1050, so the top is 1050 - 382 = 668 or 1050 - 620 = 430. A height of
  // 2000 is cut to 1050, which puts the top at 0. Widening to 760 keeps the centre: 822 + 190 -
  // 380 = 632.
  const TrayFitCase cases[] = {
      {"shorter above a bottom tray",
       over_bottom_tray,
       bottom_icon,
       {380, 620},
       {822, 430},
       {380, 382},
       {822, 668}},
      {"taller above a bottom tray",
       over_bottom_tray,
       bottom_icon,
       {380, 382},
       {822, 668},
       {380, 620},
       {822, 430}},
      {"wider and taller above a bottom tray",
       over_bottom_tray,
       bottom_icon,
       {380, 382},
       {822, 668},
       {760, 620},
       {632, 430}},
      {"taller than the work area above a bottom tray",
       over_bottom_tray,
       bottom_icon,
       {380, 382},
       {822, 668},
       {380, 2000},
       {822, 0}},
      {"shorter under a top tray",
       {{0, 28}, {1920, 1052}, 1.0},
       {1000, 2, 24, 24},
       {380, 620},
       {822, 28},
       {380, 382},
       {822, 28}},
  };
  for (const auto& c : cases) {
    auto app = qp::shell::fake::FakeApp::create();
    auto panel = qp::testing::placed_panel(*app, c.monitor, c.panel_size, c.panel_position);
    app->tray_rect_state().store(c.tray);
    qp::fit_panel(app, *state_, c.asked.width, c.asked.height);
    EXPECT_EQ(panel->position(), c.expected) << c.name;
  }
}

// The way back uses the saved x, not the present place: keeping the centre from 700 would give 700
// + 760 - 380 = 1080 instead of 2240. The actions also fix the order, size before position.
TEST_F(PanelFitTest, WorkedExampleGrowsThenReturns) {
  auto panel = add_panel();
  panel->set_outer_position({2240, 74});
  qp::fit_panel(app_, *state_, 760, 620);
  EXPECT_EQ(panel->position(), (PhysicalPosition{1480, 74}));
  EXPECT_EQ(panel->size(), (PhysicalSize{1520, 1240}));
  // Re-placed elsewhere in between, the shrink still goes back.
  panel->set_outer_position({700, 74});
  qp::fit_panel(app_, *state_, 380, 620);
  EXPECT_EQ(panel->position(), (PhysicalPosition{2240, 74}));
  EXPECT_FALSE(state_->fit().expanded);
  EXPECT_EQ(panel->actions(),
            (std::vector<std::string>{"set_size 760,620", "set_position 1480,74",
                                      "set_size 380,620", "set_position 2240,74"}));
}

// The second growth starts from 2000 but must not replace the 2240 saved by the first, or the
// shrink would stop at 2000.
TEST_F(PanelFitTest, TwoGrowthsThenOneShrinkReturnToTheFirstPlace) {
  auto panel = add_panel();
  panel->set_outer_position({2240, 74});
  qp::fit_panel(app_, *state_, 500, 620);  // 1000 px: centred 2240 + 380 - 500 = 2120 > hi 2000
  EXPECT_EQ(panel->position(), (PhysicalPosition{2000, 74}));
  qp::fit_panel(app_, *state_, 760, 620);  // 1520 px: centred 2000 + 500 - 760 = 1740 > hi 1480
  EXPECT_EQ(panel->position(), (PhysicalPosition{1480, 74}));
  qp::fit_panel(app_, *state_, 380, 620);
  EXPECT_EQ(panel->position(), (PhysicalPosition{2240, 74}));
  // A second shrink without a growth before it keeps the centre.
  qp::fit_panel(app_, *state_, 300, 620);  // 600 px: 2240 + 380 - 300
  // The right limit for 600 pixels is 3024 - 24 - 600 = 2400, so the centred x stands unclamped.
  EXPECT_EQ(panel->position(), (PhysicalPosition{2320, 74}));
}

// A move needs the monitor, the size and the position together; if one can't be read, the panel is
// resized where it stands.
TEST_F(PanelFitTest, WithoutGeometryOnlyTheSizeIsSet) {
  const char* failing[] = {"current_monitor", "outer_size", "outer_position"};
  for (const char* operation : failing) {
    auto app = qp::shell::fake::FakeApp::create();
    auto panel = app->add_window("panel");
    panel->set_monitor(retina_);
    panel->set_outer_size({760, 1240});
    panel->set_outer_position({2240, 74});
    panel->fail(operation);
    // A growth is already in effect here, so the checks below show that a skipped move neither
    // clears the flag nor touches the saved x.
    state_->set_fit({true, 55});
    qp::fit_panel(app, *state_, 760, 620);
    EXPECT_EQ(panel->actions(), std::vector<std::string>{"set_size 760,620"}) << operation;
    EXPECT_EQ(panel->position(), (PhysicalPosition{2240, 74})) << operation;
    EXPECT_TRUE(state_->fit().expanded) << operation;
    EXPECT_EQ(state_->fit().saved_x, 55) << operation;
  }
}

// The move is worked out from the width asked for, 1520 pixels. Taken from the window, still 760
// wide after the failure, it would leave the panel at 2240.
TEST_F(PanelFitTest, AFailingResizeStillMovesThePanel) {
  auto panel = add_panel();
  panel->set_outer_position({2240, 74});
  panel->fail("set_size");
  qp::fit_panel(app_, *state_, 760, 620);
  EXPECT_EQ(panel->position(), (PhysicalPosition{1480, 74}));
}

// Another window is open, and it must not be resized in the panel's stead; nor may the request
// count as a growth, which would send a later shrink to a meaningless x.
TEST_F(PanelFitTest, WithoutAPanelNothingHappens) {
  app_->add_window("welcome");
  qp::fit_panel(app_, *state_, 760, 620);
  EXPECT_TRUE(app_->log().empty());
  EXPECT_FALSE(state_->fit().expanded);
}

}  // namespace
