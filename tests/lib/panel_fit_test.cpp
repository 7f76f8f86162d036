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

class PanelFitTest : public qp::testing::ShellLogicTest {};

struct FitCase {
  const char* name;
  PanelFit fit_before;
  MonitorInfo monitor;
  std::uint32_t panel_width;  // physical, before the call
  PhysicalPosition panel_position;
  double width;  // asked for, logical
  PhysicalPosition expected_position;
  PanelFit expected_fit;
};

TEST_F(PanelFitTest, OneCall) {
  const MonitorInfo retina{{0, 74}, {3024, 1890}, 2.0};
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
       {{100, 0}, {1000, 800}, 2.0},
       760,
       {300, 0},
       760,
       {124, 0},
       {true, 300}},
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
      {"a width beyond the pixel range saturates",
       {},
       retina,
       760,
       {2000, 74},
       1e12,
       {24, 74},
       {true, 2000}},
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
    auto panel = app->add_window("panel");
    panel->set_monitor(c.monitor);
    panel->set_outer_size({c.panel_width, 1240});
    panel->set_outer_position(c.panel_position);
    state_->set_fit(c.fit_before);
    qp::fit_panel(app, *state_, c.width, 640);
    EXPECT_EQ(panel->position(), c.expected_position) << c.name;
    EXPECT_EQ(panel->last_logical_size(), (LogicalSize{c.width, 640})) << c.name;
    const auto fit = state_->fit();
    EXPECT_EQ(fit.expanded, c.expected_fit.expanded) << c.name;
    EXPECT_EQ(fit.saved_x, c.expected_fit.saved_x) << c.name;
  }
}

TEST_F(PanelFitTest, SameWidthSetsOnlyTheSize) {
  auto panel = add_panel();
  panel->set_outer_position({2000, 74});
  qp::fit_panel(app_, *state_, 380, 512);
  EXPECT_EQ(panel->actions(), std::vector<std::string>{"set_size 380,512"});
  EXPECT_EQ(panel->size(), (PhysicalSize{760, 1024}));
}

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
  EXPECT_EQ(panel->position(), (PhysicalPosition{2320, 74}));
}

TEST_F(PanelFitTest, WithoutGeometryOnlyTheSizeIsSet) {
  const char* failing[] = {"current_monitor", "outer_size", "outer_position"};
  for (const char* operation : failing) {
    auto app = qp::shell::fake::FakeApp::create();
    auto panel = app->add_window("panel");
    panel->set_monitor(retina_);
    panel->set_outer_size({760, 1240});
    panel->set_outer_position({2240, 74});
    panel->fail(operation);
    state_->set_fit({true, 55});
    qp::fit_panel(app, *state_, 760, 620);
    EXPECT_EQ(panel->actions(), std::vector<std::string>{"set_size 760,620"}) << operation;
    EXPECT_EQ(panel->position(), (PhysicalPosition{2240, 74})) << operation;
    EXPECT_TRUE(state_->fit().expanded) << operation;
    EXPECT_EQ(state_->fit().saved_x, 55) << operation;
  }
}

TEST_F(PanelFitTest, AFailingResizeStillMovesThePanel) {
  auto panel = add_panel();
  panel->set_outer_position({2240, 74});
  panel->fail("set_size");
  qp::fit_panel(app_, *state_, 760, 620);
  EXPECT_EQ(panel->position(), (PhysicalPosition{1480, 74}));
}

TEST_F(PanelFitTest, WithoutAPanelNothingHappens) {
  app_->add_window("welcome");
  qp::fit_panel(app_, *state_, 760, 620);
  EXPECT_TRUE(app_->log().empty());
  EXPECT_FALSE(state_->fit().expanded);
}

}  // namespace
