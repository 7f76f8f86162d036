// Moving a window under the tray icon's rectangle.
#include "shell/positioner.hpp"

#include <gtest/gtest.h>

#include "shell/double/fake_app.hpp"

namespace {

using qp::shell::MonitorInfo;
using qp::shell::PhysicalPosition;
using qp::shell::PhysicalSize;
using qp::shell::TrayRect;
using qp::shell::TrayRectSlot;
using qp::shell::fake::FakeApp;

// The expected x is the tray's x, minus half the window's width, plus half the tray's width: 2400
// - 380 + 30 = 2050. The expected y is the tray's y, with its height not added.
struct TrayCase {
  TrayRect tray;
  std::uint32_t outer_width;
  PhysicalPosition expected;
};

// The second case would reach 2550 + 760 = 3310 on a monitor 3024 wide, so the window is not
// pulled back inside the monitor.
TEST(MoveWindowToTray, CentresTheWindowUnderTheTray) {
  const TrayCase cases[] = {
      {{2400, 0, 60, 48}, 760, {2050, 0}},        {{2900, 0, 60, 48}, 760, {2550, 0}},
      {{2400, 0, 60, 48}, 761, {2050, 0}},         // half(761) = 380
      {{2400, 0, 61, 48}, 760, {2050, 0}},         // half(61) = 30
      {{1200.9, 3.99, 44.7, 24}, 380, {1032, 3}},  // floats truncate: 1200 - 190 + 22
      {{-10.5, -2.5, 20, 20}, 100, {-50, -2}},     // toward zero: -10 - 50 + 10
  };
  for (const auto& c : cases) {
    auto app = FakeApp::create();
    auto panel = app->add_window("panel");
    // Neither the monitor's y of 74 nor its scale of 2.0 enters the results; the sums are in
    // physical pixels throughout.
    panel->set_monitor(MonitorInfo{{0, 74}, {3024, 1890}, 2.0});
    panel->set_outer_size({c.outer_width, 1240});
    // Differs from each expected position, so a call that moved nothing would fail the test.
    panel->set_outer_position({7, 9});
    TrayRectSlot slot;
    slot.store(c.tray);
    ASSERT_TRUE(qp::shell::move_window_to_tray(*panel, slot).has_value()) << c.tray.x;
    EXPECT_EQ(panel->position(), c.expected) << c.tray.x;
  }
}

TEST(MoveWindowToTray, FailsWithoutARectangleAndLeavesTheWindow) {
  auto app = FakeApp::create();
  auto panel = app->add_window("panel");
  panel->set_monitor(MonitorInfo{});
  panel->set_outer_position({7, 9});
  // Left empty while the monitor is set, so the missing rectangle is the only cause of the error.
  TrayRectSlot slot;
  const auto result = qp::shell::move_window_to_tray(*panel, slot);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "Tray position not set");
  EXPECT_EQ(panel->position(), (PhysicalPosition{7, 9}));
  // No action at all was logged: the check comes before any attempt to move the window.
  EXPECT_TRUE(panel->actions().empty());
}

TEST(MoveWindowToTray, FailsWithoutAMonitorAndLeavesTheWindow) {
  auto app = FakeApp::create();
  auto panel = app->add_window("panel");
  panel->set_outer_position({7, 9});
  TrayRectSlot slot;
  // The reverse of the test above: the rectangle is there and the monitor is not.
  slot.store({2400, 0, 60, 48});
  const auto result = qp::shell::move_window_to_tray(*panel, slot);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "No monitor found for the window");
  EXPECT_EQ(panel->position(), (PhysicalPosition{7, 9}));
  EXPECT_TRUE(panel->actions().empty());
}

// Both halves are 1073741823 and cancel out, which leaves INT32_MIN. Clamping already after the
// subtraction would give -1073741825 instead, so the sum needs a wider type and one clamp at the
// end.
TEST(MoveWindowToTray, ExtremeRectanglesSaturateInsteadOfOverflowing) {
  auto app = FakeApp::create();
  auto panel = app->add_window("panel");
  panel->set_monitor(MonitorInfo{});
  panel->set_outer_size({4'000'000'000u, 10});
  TrayRectSlot slot;
  slot.store({-1e300, 1e300, 1e300, 0});
  ASSERT_TRUE(qp::shell::move_window_to_tray(*panel, slot).has_value());
  // T(x) = INT32_MIN, H(width) = H(INT32_MAX), H(T(tray width)) = H(INT32_MAX).
  EXPECT_EQ(panel->position(), (PhysicalPosition{INT32_MIN, INT32_MAX}));
}

}  // namespace
