// The in-memory shell that the program's tests stand on.
#include <gtest/gtest.h>

#include "shell/double/fake_app.hpp"
#include "shell/double/fake_builder.hpp"
#include "shell/double/recording_resolver.hpp"

namespace {

using qp::shell::LogicalSize;
using qp::shell::MonitorInfo;
using qp::shell::PhysicalPosition;
using qp::shell::PhysicalSize;
using qp::shell::fake::FakeApp;
using qp::shell::fake::FakeBuilder;
using qp::shell::fake::RecordingResolver;

// With scale 2.0 the width 380.25 becomes 760.5 and ends as 761, so a half rounds up; cutting it
// off or rounding to even would give 760. The height is 620 * 2 = 1240. The position is set first
// so that a resize that moved the window would show.
TEST(FakeWindow, SetSizeScalesByTheMonitorAndKeepsTheTopLeft) {
  auto app = FakeApp::create();
  auto panel = app->add_window("panel");
  panel->set_outer_position({100, 50});
  panel->set_monitor(MonitorInfo{{0, 0}, {3024, 1890}, 2.0});
  ASSERT_TRUE(panel->set_size(LogicalSize{380.25, 620}).has_value());
  EXPECT_EQ(panel->size(), (PhysicalSize{761, 1240}));
  EXPECT_EQ(panel->position(), (PhysicalPosition{100, 50}));
  // With no monitor the scale counts as 1: 300.5 becomes 301 and 10 stays 10.
  panel->set_monitor(std::nullopt);
  ASSERT_TRUE(panel->set_size(LogicalSize{300.5, 10}).has_value());
  EXPECT_EQ(panel->size(), (PhysicalSize{301, 10}));
  // The log keeps the logical sizes as they were passed, not the rounded pixels, and the set-up
  // calls for position and monitor leave no entry in it.
  EXPECT_EQ(panel->log(), (std::vector<std::string>{"set_size 380.25,620", "set_size 300.5,10"}));
}

TEST(FakeWindow, FailingOperationIsLoggedAndLeavesTheStateAlone) {
  auto app = FakeApp::create();
  auto settings = app->add_window("settings");
  // An operation is made to fail by its name, and it stays that way until succeed() is called with
  // the same name.
  settings->fail("show");
  settings->fail("outer_size");
  settings->fail("current_monitor");
  // A monitor is present, so the failure of current_monitor() below comes from fail() and not from
  // a missing monitor.
  settings->set_monitor(MonitorInfo{});
  EXPECT_FALSE(settings->show().has_value());
  EXPECT_FALSE(settings->visible());
  EXPECT_FALSE(settings->outer_size().has_value());
  EXPECT_FALSE(settings->current_monitor().has_value());
  EXPECT_TRUE(settings->set_focus().has_value());
  EXPECT_TRUE(settings->focused());
  // actions() leaves out the two queries but keeps the failed show: an attempt counts, whatever
  // its result.
  EXPECT_EQ(settings->actions(), (std::vector<std::string>{"show", "set_focus"}));
  // The app's log holds the queries too, in call order, each entry prefixed with the window's
  // label.
  EXPECT_EQ(app->log(),
            (std::vector<std::string>{"settings.show", "settings.outer_size",
                                      "settings.current_monitor", "settings.set_focus"}));
  settings->succeed("show");
  EXPECT_TRUE(settings->show().has_value());
  EXPECT_TRUE(settings->visible());
}

TEST(FakeApp, WindowsAreFoundByExactLabelAndCanBeRemoved) {
  auto app = FakeApp::create();
  app->add_window("panel");
  EXPECT_NE(app->find_window("panel"), nullptr);
  // The lookup is case-sensitive, so "Panel" does not find "panel".
  EXPECT_EQ(app->find_window("Panel"), nullptr);
  app->remove_window("panel");
  EXPECT_EQ(app->find_window("panel"), nullptr);
}

TEST(FakeApp, RecordsEventsExitsAndTray) {
  auto app = FakeApp::create();
  ASSERT_TRUE(app->emit_to("panel", "panel://opened", nullptr).has_value());
  // Set only after emit_to has succeeded. The emit that fails next is not recorded, which is why
  // emitted() still holds one entry.
  app->fail("emit");
  EXPECT_FALSE(app->emit("settings://changed", 1).has_value());
  app->request_exit(0);
  ASSERT_EQ(app->emitted().size(), 1u);
  EXPECT_EQ(app->emitted()[0].target, "panel");
  EXPECT_EQ(app->emitted()[0].event, "panel://opened");
  EXPECT_TRUE(app->emitted()[0].payload.is_null());
  // request_exit() only notes the code; the test carries on after it.
  EXPECT_EQ(app->exit_requests(), std::vector<int>{0});
  EXPECT_FALSE(app->tray().has_value());
}

TEST(FakeApp, DecodesThePngHeaderAndRefusesOtherBytes) {
  auto app = FakeApp::create();
  // The PNG signature, the IHDR length 13 and type, then width and height as big-endian 36. The
  // data stops there, so the fake must take the size from these 24 bytes alone and make up 36 * 36
  // * 4 = 5184 bytes of pixels.
  const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                      'I',  'H', 'D', 'R', 0,    0,    0,    36,   0, 0, 0, 36};
  const auto image = app->decode_png(png);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 36u);
  EXPECT_EQ(image->rgba.size(), 36u * 36u * 4u);
  // As long as the header above, so it is refused for its content and not for its length.
  const std::vector<std::uint8_t> garbage(24, 0);
  EXPECT_FALSE(app->decode_png(garbage).has_value());
}

TEST(FakeBuilder, RunCallsSetupWithTheAppAndReturnsTheCode) {
  FakeBuilder builder;
  // Captured by reference in the setup callback, so it has to outlive run().
  std::shared_ptr<qp::shell::App> seen;
  builder.on_setup([&](qp::shell::AppHandle app) { seen = app; });
  builder.set_exit_code(3);
  auto application = builder.build(qp::config::generate_context(qp::config::AssetTable({})));
  ASSERT_TRUE(application.has_value());
  EXPECT_EQ((*application)->run(), 3);
  EXPECT_EQ(seen, builder.app());
  EXPECT_EQ(builder.registrations(), (std::vector<std::string>{"on_setup", "build", "run"}));
}

TEST(FakeBuilder, BuildErrorIsReturned) {
  FakeBuilder builder;
  builder.set_build_error("no display");
  auto application = builder.build(qp::config::generate_context(qp::config::AssetTable({})));
  ASSERT_FALSE(application.has_value());
  EXPECT_EQ(application.error().message, "no display");
}

// The call's resolver writes into `answer`, which therefore has to stay alive as long as the call
// may be answered.
TEST(RecordingResolver, KeepsTheAnswerOfACall) {
  auto app = FakeApp::create();
  RecordingResolver answer;
  auto call =
      qp::shell::fake::make_call(app, "welcome", "show_welcome", nlohmann::json::object(), answer);
  EXPECT_EQ(call.webview->label, "welcome");
  EXPECT_EQ(call.webview->app, app);
  EXPECT_FALSE(answer.answered());
  call.resolver.reject(nlohmann::json{{"kind", "command"}, {"message", "boom"}});
  call.resolver.resolve("null");  // a second answer is ignored
  ASSERT_TRUE(answer.wait_for_answer(std::chrono::milliseconds(10)));
  EXPECT_FALSE(answer.ok());
  EXPECT_EQ(answer.json()["message"], "boom");
  // The first answer wins: the later resolve neither turns ok() true nor raises the count.
  EXPECT_EQ(answer.answer_count(), 1);
}

}  // namespace
