// The five window commands and the window-event rules.
#include "lib/window_commands.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "lib_test_support.hpp"

namespace {

using qp::shell::CloseRequest;
using qp::shell::WindowEvent;

class WindowCommandsTest : public qp::testing::ShellLogicTest {};

struct CommandCase {
  const char* name;
  // A std::function lets plain functions stand beside open_panel, which also needs the state and
  // is therefore wrapped in a lambda.
  std::function<void(const qp::shell::AppHandle&)> command;
  const char* label;
  // Compared with the window's recorded actions, so an extra, missing or swapped step fails the
  // case.
  std::vector<std::string> steps;
  bool visible_after;
  bool minimized_after;  // the window starts minimised and visible
};

TEST_F(WindowCommandsTest, EachCommandCarriesOutItsStepsInOrder) {
  // Only open_settings restores a minimised window; the other four leave it minimised, even the
  // two that show and focus theirs.
  const CommandCase cases[] = {
      {"open_settings",
       &qp::open_settings,
       "settings",
       {"show", "unminimize", "set_focus"},
       true,
       false},
      {"show_welcome", &qp::show_welcome, "welcome", {"show", "set_focus"}, true, true},
      {"close_welcome", &qp::close_welcome, "welcome", {"hide"}, false, true},
      {"hide_panel", &qp::hide_panel, "panel", {"hide"}, false, true},
      {"open_panel",
       [this](const qp::shell::AppHandle& app) { qp::open_panel(app, *state_); },
       "panel",
       {"show", "set_focus"},
       true,
       true},
  };
  for (const auto& c : cases) {
    auto app = qp::shell::fake::FakeApp::create();
    // All three windows exist in every case, so that a command reaching for the wrong one leaves a
    // trace in that window's log.
    for (const char* label : {"panel", "welcome", "settings"}) {
      auto window = app->add_window(label);
      // The setters put the double into its starting state without an entry in its log; the checks
      // for untouched windows below rely on that.
      window->set_visible(true);
      window->set_minimized(true);
    }
    c.command(app);
    auto window = app->window(c.label);
    EXPECT_EQ(window->actions(), c.steps) << c.name;
    EXPECT_EQ(window->visible(), c.visible_after) << c.name;
    EXPECT_EQ(window->minimized(), c.minimized_after) << c.name;
    for (const char* other : {"panel", "welcome", "settings"}) {
      if (std::string_view(other) != c.label) {
        EXPECT_TRUE(app->window(other)->log().empty()) << c.name << " touched " << other;
      }
    }
  }
}

TEST_F(WindowCommandsTest, WithTheirWindowMissingTheCommandsDoNothing) {
  const std::function<void(const qp::shell::AppHandle&)> commands[] = {
      [this](const qp::shell::AppHandle& app) { qp::open_panel(app, *state_); }, &qp::hide_panel,
      &qp::open_settings, &qp::show_welcome, &qp::close_welcome};
  for (const auto& command : commands) {
    auto app = qp::shell::fake::FakeApp::create();
    command(app);
    // Both records must stay empty: open_panel may not emit its event when there is no panel to
    // show.
    EXPECT_TRUE(app->log().empty());
    EXPECT_TRUE(app->emitted().empty());
  }
}

TEST_F(WindowCommandsTest, AFailedStepDoesNotStopTheNext) {
  auto settings = app_->add_window("settings");
  settings->set_minimized(true);
  // A failing step is still recorded as attempted. The window ends up focused although showing and
  // restoring both failed, since the steps do not depend on one another's result.
  settings->fail("show");
  settings->fail("unminimize");
  qp::open_settings(app_);
  EXPECT_EQ(settings->actions(), (std::vector<std::string>{"show", "unminimize", "set_focus"}));
  EXPECT_TRUE(settings->focused());
}

TEST_F(WindowCommandsTest, OpenPanelOnAVisiblePanelPlacesItAndEmitsAgain) {
  auto panel = add_panel();
  // The rectangle is stored directly here, in place of a tray event, to give open_panel an icon to
  // place the panel under.
  app_->tray_rect_state().store({2400, 0, 60, 48});
  qp::open_panel(app_, *state_);
  // Moved away by hand, so that finding it at 2050, 74 again proves the second call placed it anew
  // and did not skip a panel already visible.
  panel->set_outer_position({5, 500});
  qp::open_panel(app_, *state_);
  EXPECT_EQ(panel->position(), (qp::shell::PhysicalPosition{2050, 74}));
  EXPECT_EQ(app_->emitted().size(), 2u);
}

TEST_F(WindowCommandsTest, HidingAHiddenWindowChangesNothing) {
  auto panel = add_panel();
  auto welcome = app_->add_window("welcome");
  qp::hide_panel(app_);
  qp::close_welcome(app_);
  EXPECT_FALSE(panel->visible());
  EXPECT_FALSE(welcome->visible());
  // Hiding a window that is hidden is allowed and brings no event.
  EXPECT_TRUE(app_->emitted().empty());
}

// The request is shared between the event and the test, so that the test can ask prevented() after
// the handler has returned.
WindowEvent close_requested(std::shared_ptr<CloseRequest> request) {
  return {.kind = WindowEvent::Kind::CloseRequested,
          .focused = false,
          .close_request = std::move(request)};
}

TEST_F(WindowCommandsTest, ClosingAnyOfTheThreeWindowsHidesItInstead) {
  for (const char* label : {"panel", "welcome", "settings"}) {
    auto window = app_->add_window(label);
    window->set_visible(true);
    auto request = std::make_shared<CloseRequest>();
    qp::handle_window_event(*state_, *window, close_requested(request));
    // Both halves are needed: without preventing the close the window would be lost, and without
    // hiding it the user's click would seem to do nothing.
    EXPECT_TRUE(request->prevented()) << label;
    EXPECT_FALSE(window->visible()) << label;
    EXPECT_EQ(window->actions(), std::vector<std::string>{"hide"}) << label;
  }
  // A later open_settings shows the same window again and focuses it.
  qp::open_settings(app_);
  EXPECT_TRUE(app_->window("settings")->visible());
  EXPECT_TRUE(app_->window("settings")->focused());
}

TEST_F(WindowCommandsTest, ClosingAnotherWindowTakesItsCourse) {
  // Labels are compared exactly, case included: "Settings" and "Panel" are not among the three
  // windows and keep their normal close.
  for (const char* label : {"main", "Settings", "Panel"}) {
    auto window = app_->add_window(label);
    window->set_visible(true);
    auto request = std::make_shared<CloseRequest>();
    qp::handle_window_event(*state_, *window, close_requested(request));
    EXPECT_FALSE(request->prevented()) << label;
    EXPECT_TRUE(window->log().empty()) << label;
  }
}

TEST_F(WindowCommandsTest, ACloseRequestWithoutItsRecordStillHides) {
  auto welcome = app_->add_window("welcome");
  welcome->set_visible(true);
  // The handler must test the pointer before it prevents anything, and hiding must not depend on
  // the pointer being there.
  qp::handle_window_event(*state_, *welcome, close_requested(nullptr));
  EXPECT_FALSE(welcome->visible());
}

TEST_F(WindowCommandsTest, OnlyAFocusLossOfThePanelIsActedOn) {
  auto panel = add_panel();
  auto settings = app_->add_window("settings");
  auto welcome = app_->add_window("welcome");
  // All visible at the start, or a wrong hide would leave no difference in visibility to see.
  for (auto& window : {panel, settings, welcome}) window->set_visible(true);
  const WindowEvent gained{
      .kind = WindowEvent::Kind::Focused, .focused = true, .close_request = nullptr};
  const WindowEvent lost{
      .kind = WindowEvent::Kind::Focused, .focused = false, .close_request = nullptr};
  qp::handle_window_event(*state_, *panel, gained);
  qp::handle_window_event(*state_, *settings, lost);
  qp::handle_window_event(*state_, *welcome, lost);
  // These events also carry focused = false, so the handler has to look at the kind first; going
  // by the flag alone would hide the panel on a mere move.
  for (const auto kind : {WindowEvent::Kind::Moved, WindowEvent::Kind::Resized,
                          WindowEvent::Kind::ScaleFactorChanged, WindowEvent::Kind::Destroyed}) {
    qp::handle_window_event(*state_, *panel,
                            {.kind = kind, .focused = false, .close_request = nullptr});
  }
  // Checked before the real focus loss, so the hide that follows cannot be the work of an earlier
  // event.
  EXPECT_TRUE(app_->log().empty());
  qp::handle_window_event(*state_, *panel, lost);  // never shown: past the grace
  EXPECT_FALSE(panel->visible());
}

}  // namespace
