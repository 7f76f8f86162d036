/*
 * Tests the event, window and positioner modules by sending them page calls and reading what the
 * fake application and its windows recorded. Each module is attached to the application first, and
 * the second argument of call names the window the call comes from. That label matters: window
 * commands and placement act on the caller's own window. Refused calls are followed by a check
 * that nothing was recorded, so a module must validate before it acts.
 */
#include "shell/facilities/core_modules.hpp"

#include <gtest/gtest.h>

#include "facilities/module_fixture.hpp"
#include "shell/double/fake_app.hpp"
#include "shell/double/recording_resolver.hpp"
#include "shell/facilities/facilities.hpp"
#include "shell/invoke_router.hpp"

namespace qp::shell::facilities {
namespace {

using fake::FakeApp;
using fake::make_call;
using fake::RecordingResolver;
using nlohmann::json;

TEST_F(ModuleFixture, EmitReachesEveryWindowAndEmitToOne) {
  auto events = make_event_module();
  events->attach(app);
  EXPECT_TRUE(call(*events, "settings", "listen", {{"event", "settings://changed"}}).ok());
  EXPECT_TRUE(
      call(*events, "settings", "emit", {{"event", "settings://changed"}, {"payload", nullptr}})
          .ok());
  EXPECT_TRUE(call(*events, "welcome", "emit_to",
                   {{"target", "panel"}, {"event", "panel://opened"}, {"payload", {{"n", 1}}}})
                  .ok());
  EXPECT_TRUE(call(*events, "panel", "emit", {{"event", "custom://no-payload"}}).ok());
  // The emissions are recorded in the order of the calls; listen adds none, so three are expected.
  const auto emitted = app->emitted();
  ASSERT_EQ(emitted.size(), 3u);
  // An absent target stands for every window, while emit_to records the label it was given.
  EXPECT_EQ(emitted[0].target, std::nullopt);
  EXPECT_EQ(emitted[0].event, "settings://changed");
  EXPECT_EQ(emitted[0].payload, nullptr);
  EXPECT_EQ(emitted[1].target, "panel");
  EXPECT_EQ(emitted[1].event, "panel://opened");
  EXPECT_EQ(emitted[1].payload, (json{{"n", 1}}));
  // The call had no payload key, and a missing payload is sent as null.
  EXPECT_EQ(emitted[2].payload, nullptr);
  EXPECT_TRUE(call(*events, "settings", "unlisten", {{"event", "settings://changed"}}).ok());
}

TEST_F(ModuleFixture, EventNamesAreCheckedBeforeAnythingIsSent) {
  auto events = make_event_module();
  events->attach(app);
  // An empty name, a space, quotes and brackets that mean something in a script, a trailing
  // newline and a non-ASCII letter. Both emit and listen have to refuse each one.
  for (const char* name : {"", "a b", "x');alert(1);('", "settings://changed\n", "\xc3\xa9"}) {
    EXPECT_FALSE(call(*events, "panel", "emit", {{"event", name}}).ok()) << name;
    EXPECT_FALSE(call(*events, "panel", "listen", {{"event", name}}).ok()) << name;
  }
  // The event name itself is required, and emit_to needs a target as well.
  EXPECT_FALSE(call(*events, "panel", "emit", json::object()).ok());
  EXPECT_FALSE(call(*events, "panel", "emit_to", {{"event", "a"}}).ok()) << "no target";
  EXPECT_TRUE(app->emitted().empty());
  EXPECT_TRUE(valid_event_name("panel://opened"));
  EXPECT_TRUE(valid_event_name("settings://changed"));
  EXPECT_TRUE(valid_event_name("a-b_c/d:e"));
}

TEST_F(ModuleFixture, AFailedEmissionIsReported) {
  auto events = make_event_module();
  events->attach(app);
  app->fail("emit");
  EXPECT_FALSE(call(*events, "panel", "emit", {{"event", "settings://changed"}}).ok());
}

TEST_F(ModuleFixture, DragAndMaximiseActOnTheCallersOwnWindow) {
  auto panel = app->add_window("panel");
  auto settings = app->add_window("settings");
  auto window = make_window_module();
  window->attach(app);
  // The label argument names the panel, but the call comes from settings. The argument must be
  // ignored, which the two checks on the recorded actions show.
  EXPECT_TRUE(call(*window, "settings", "start_dragging", {{"label", "panel"}}).ok());
  EXPECT_TRUE(call(*window, "settings", "internal_toggle_maximize").ok());
  EXPECT_EQ(settings->actions(), (std::vector<std::string>{"start_dragging", "toggle_maximize"}));
  EXPECT_TRUE(panel->actions().empty()) << "a page moves only its own window";

  // A window that is gone: nothing happens, the answer is null.
  const auto gone = call(*window, "welcome", "start_dragging");
  EXPECT_TRUE(gone.ok());
  EXPECT_EQ(gone.text(), "null");

  // A window that exists but fails to act is an error, unlike a window that is gone.
  settings->fail("start_dragging");
  EXPECT_FALSE(call(*window, "settings", "start_dragging").ok());
}

TEST_F(ModuleFixture, WindowCommandsTheProgramDoesNotUseAreNotSupported) {
  auto settings = app->add_window("settings");
  auto window = make_window_module();
  window->attach(app);
  for (const char* command : {"close", "hide", "show", "set_size", "title", "is_visible"}) {
    const auto answer = call(*window, "settings", command);
    EXPECT_FALSE(answer.ok());
    // The rejection quotes the full command, with the plugin prefix in front of the name.
    EXPECT_EQ(answer.json(), unsupported_text("plugin:window|" + std::string(command)));
  }
  EXPECT_TRUE(settings->actions().empty());
}

TEST(CoreModules, EveryShellRegistersEventAndWindow) {
  std::vector<std::string> names;
  for (const auto& module : core_modules()) names.emplace_back(module->module());
  // The order is compared too, so adding or reordering core modules means changing this list.
  EXPECT_EQ(names, (std::vector<std::string>{"event", "window"}));
}

TEST_F(ModuleFixture, PositionerKeepsTheTrayRectangleAndPlacesTheCallersWindow) {
  auto panel = app->add_window("panel");
  panel->set_outer_size({380, 620});
  // The work area starts at y 50 and is 1030 high, so it spans 50 to 1080, and x runs from 0 to
  // 1920.
  panel->set_monitor(MonitorInfo{{0, 50}, {1920, 1030}, 1.0});
  auto positioner = make_positioner();
  positioner->attach(app);

  EXPECT_FALSE(call(*positioner, "panel", "move_window", {{"position", "TrayCenter"}}).ok())
      << "no tray rectangle yet";
  // The position is wrapped in a Physical object while the size is given plain, and both forms
  // have to be read.
  EXPECT_TRUE(call(*positioner, "panel", "set_tray_icon_state",
                   {{"position", {{"Physical", {{"x", 1500.7}, {"y", 0}}}}},
                    {"size", {{"width", 33.9}, {"height", 24}}}})
                  .ok());
  // Fractions are kept in the stored rectangle; they are dropped only when a position is worked
  // out.
  EXPECT_EQ(app->tray_rect_state().load(), (TrayRect{1500.7, 0, 33.9, 24}));

  struct Case {
    std::string position;
    bool constrained;
    PhysicalPosition expected;
  };
  // The tray's 1500.7 and 33.9 count as 1500 and 33, and half of 33 as 16. TrayCenter is thus 1500
  // - 190 + 16 = 1326 at y 0. Constrained, x 1326 already fits, and y rises from 0 to 50, the top
  // of the work area.
  const std::vector<Case> cases = {
      {"TrayCenter", false, {1500 - 190 + 16, 0}},
      {"TrayLeft", false, {1500, 0}},
      {"TrayRight", false, {1500 + 33 - 380, 0}},
      {"TrayBottomCenter", false, {1500 - 190 + 16, 24}},
      {"TopLeft", false, {0, 50}},
      {"Center", false, {(1920 - 380) / 2, 50 + (1030 - 620) / 2}},
      {"BottomRight", false, {1920 - 380, 50 + 1030 - 620}},
      {"TrayCenter", true, {1326, 50}},  // kept inside the work area
  };
  for (const auto& c : cases) {
    const auto answer =
        call(*positioner, "panel", c.constrained ? "move_window_constrained" : "move_window",
             {{"position", c.position}});
    ASSERT_TRUE(answer.ok()) << c.position << ": " << answer.text();
    EXPECT_EQ(panel->position(), c.expected) << c.position;
  }
  // An unknown position name and a position that is not an object are both rejected.
  EXPECT_FALSE(call(*positioner, "panel", "move_window", {{"position", "Nowhere"}}).ok());
  EXPECT_FALSE(call(*positioner, "panel", "set_tray_icon_state", {{"position", "x"}}).ok());
}

TEST_F(ModuleFixture, ConstrainedPlacementKeepsAWindowOnItsMonitor) {
  auto panel = app->add_window("panel");
  panel->set_outer_size({380, 620});
  panel->set_monitor(MonitorInfo{{0, 50}, {1920, 1030}, 1.0});
  auto positioner = make_positioner();
  positioner->attach(app);
  // Stores the rectangle directly instead of going through set_tray_icon_state, since only the
  // placement is tested here.
  app->tray_rect_state().store(TrayRect{1900, 0, 24, 24});
  EXPECT_TRUE(call(*positioner, "panel", "move_window", {{"position", "TrayCenter"}}).ok());
  // At x 1722 the window would end at 2102, past the monitor's right edge at 1920, and the
  // unconstrained command accepts that.
  EXPECT_EQ(panel->position(), (PhysicalPosition{1900 - 190 + 12, 0}));
  EXPECT_TRUE(
      call(*positioner, "panel", "move_window_constrained", {{"position", "TrayCenter"}}).ok());
  // Both axes are corrected: x moves back to 1540 so that the window ends at 1920, and y moves
  // down to 50.
  EXPECT_EQ(panel->position(), (PhysicalPosition{1920 - 380, 50}));
}

}  // namespace
}  // namespace qp::shell::facilities
