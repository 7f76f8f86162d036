// Start-up: registration order, the configuration thread, the setup hook and
// the delayed opening of the panel.
#include "lib/startup.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

#include "doubles/test_ports.hpp"
#include "lib/tray.hpp"
#include "lib_test_support.hpp"
#include "shell/double/fake_builder.hpp"
#include "shell/double/recording_resolver.hpp"
#include "support/wait_until.hpp"

namespace {

using qp::testing::ScopedEnv;
// How long after setup the panel opens under QP_OPEN_PANEL; written out here
// so that a change of the program's constant shows.
constexpr std::chrono::milliseconds kOpenPanelWait{700};

// Adds nothing to the shared fixture. Tests of register_app take their app from a FakeBuilder,
// while those of setup_app use the fixture's app_ and state_ directly.
class StartupTest : public qp::testing::ShellLogicTest {};

// The list is compared whole, so a facility added, dropped or moved behind a handler fails here.
// The start must be changed together with this list and the one in the RunApp death test below.
TEST_F(StartupTest, RegistersFacilitiesThenHandlersInOrder) {
  qp::doubles::TestPorts ports;
  qp::shell::fake::FakeBuilder builder;
  qp::register_app(builder, ports.ports);
  EXPECT_EQ(builder.registrations(),
            (std::vector<std::string>{"facility opener", "facility positioner", "facility store",
                                      "facility http", "facility autostart", "facility clipboard",
                                      "on_window_event", "on_invoke", "on_setup", "on_reopen"}));
}

TEST_F(StartupTest, AReopenShowsThePanelAndKeepsItShown) {
  qp::doubles::TestPorts ports;
  qp::shell::fake::FakeBuilder builder;
  qp::register_app(builder, ports.ports);
  auto app = builder.app();
  auto panel = app->add_window("panel");
  panel->set_monitor(retina_);
  panel->set_outer_size({760, 1240});
  // A missing handler has to end the test here, before the loop calls it.
  ASSERT_TRUE(builder.reopen_handler());
  // The second round is the one that tells showing from toggling: the panel is already visible
  // then, and a toggle would hide it.
  for (std::size_t reopened = 1; reopened <= 2; ++reopened) {
    builder.reopen_handler()(app);
    EXPECT_TRUE(panel->visible()) << reopened;
    // Each is a showing the page hears of, not a toggle.
    EXPECT_EQ(app->emitted().size(), reopened);
  }
}

// Registration order alone does not show which functions were registered, so each of three
// handlers is called and judged by an effect of the program's own code.
TEST_F(StartupTest, TheRegisteredHandlersAreTheProgramsOwn) {
  qp::doubles::TestPorts ports;
  qp::shell::fake::FakeBuilder builder;
  qp::register_app(builder, ports.ports);
  auto app = builder.app();

  auto settings = app->add_window("settings");
  settings->set_visible(true);
  auto request = std::make_shared<qp::shell::CloseRequest>();
  // A close request on the settings window is turned into hiding: the request is marked as
  // prevented, which keeps the window for the next opening.
  builder.window_event_handler()(*settings, {.kind = qp::shell::WindowEvent::Kind::CloseRequested,
                                             .focused = false,
                                             .close_request = request});
  EXPECT_TRUE(request->prevented());
  EXPECT_FALSE(settings->visible());

  // A name that is none of the program's commands is refused, unanswered.
  qp::shell::fake::RecordingResolver answer;
  auto call =
      qp::shell::fake::make_call(app, "panel", "no_such_command", nlohmann::json::object(), answer);
  // The false return and the unanswered resolver belong together. The handler leaves the reply to
  // its caller, so answering here as well would risk two replies to one call.
  EXPECT_FALSE(builder.invoke_handler()(call));
  EXPECT_FALSE(answer.answered());

  ::testing::internal::CaptureStderr();
  // Setup writes about the tray icon to standard error; the capture keeps those lines out of the
  // test's output.
  builder.setup_handler()(app);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(app->activation_policy(), qp::shell::ActivationPolicy::Accessory);
}

TEST_F(StartupTest, SetupRunsItsStepsInOrder) {
  auto panel = add_panel();
  ::testing::internal::CaptureStderr();
  // The QP_OPEN_PANEL switch is not set by this test, so setup ends with the tray icon and the
  // panel is still hidden afterwards.
  qp::setup_app(app_, state_);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[quibblepad] tray icon installed\n"
            "[quibblepad] tray icon shown in the XEmbed system tray\n");
  // A shown icon closes the window that stands in for it, were it there.
  EXPECT_EQ(app_->log(), (std::vector<std::string>{"set_activation_policy accessory",
                                                   "panel.set_visible_on_all_workspaces true",
                                                   "decode_png", "build_tray_icon"}));
  EXPECT_TRUE(panel->on_all_workspaces());
  EXPECT_FALSE(panel->visible());
}

TEST_F(StartupTest, SetupGoesOnPastEveryFailure) {
  auto panel = add_panel();
  panel->fail("set_visible_on_all_workspaces");
  app_->fail("set_activation_policy");
  app_->fail("build_tray_icon");
  ::testing::internal::CaptureStderr();
  qp::setup_app(app_, state_);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[quibblepad] tray icon failed: build_tray_icon failed\n");
  EXPECT_EQ(app_->log(),
            (std::vector<std::string>{"set_activation_policy accessory",
                                      "panel.set_visible_on_all_workspaces true", "decode_png",
                                      "build_tray_icon", "show_notice tray-stand-in"}));
}

TEST_F(StartupTest, SetupWithoutAPanelSkipsItsStep) {
  ::testing::internal::CaptureStderr();
  qp::setup_app(app_, state_);
  ::testing::internal::GetCapturedStderr();
  // The list is that of the full setup without the workspace step; the policy and the tray icon do
  // not depend on the panel.
  EXPECT_EQ(app_->log(), (std::vector<std::string>{"set_activation_policy accessory", "decode_png",
                                                   "build_tray_icon"}));
}

TEST_F(StartupTest, OpenPanelSwitchOpensThePanelAfterTheDelay) {
  // An empty value is enough to turn the switch on.
  ScopedEnv open("QP_OPEN_PANEL", "");
  app_->use_manual_time();
  auto& time = app_->manual_time();
  auto panel = add_panel();
  // With no tray rectangle stored, y 600 lies below the band's edge at 74 + 80 = 154, so the panel
  // is expected at the right end: 3024 - 760 - 24 = 2240.
  panel->set_outer_position({3000, 600});  // no tray event yet: placed from here
  ::testing::internal::CaptureStderr();
  qp::setup_app(app_, state_);
  ::testing::internal::GetCapturedStderr();
  // The delayed task runs beside the test. Time may be advanced only once the task is asleep; an
  // advance made earlier would not count towards its wait.
  ASSERT_TRUE(qp::testing::wait_until([&] { return time.sleeping() == 1; }))
      << "the delayed task waits";
  // Stops at 699 ms, so that a delay shorter than 700 ms shows as an early wake-up, and the last
  // millisecond below shows a longer one.
  time.advance(kOpenPanelWait - std::chrono::milliseconds(1));
  EXPECT_EQ(time.sleeping(), 1u) << "still waiting a millisecond before the delay is over";
  EXPECT_FALSE(panel->visible());
  time.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(time.sleeping(), 0u) << "the wait is over at the delay";
  ASSERT_TRUE(qp::testing::wait_until([&] { return panel->visible(); }));
  EXPECT_EQ(panel->position(), (qp::shell::PhysicalPosition{2240, 74}));
  // The event follows the showing on the other thread, so a visible panel does not yet mean that
  // it was sent. It needs a wait of its own.
  EXPECT_TRUE(qp::testing::wait_until([&] { return app_->emitted().size() == 1; }));
}

// The delayed step is a toggle, not a showing. The click stores the icon's rectangle and opens the
// panel first, so at 700 ms the toggle finds it visible and hides it.
TEST_F(StartupTest, AClickBeforeTheDelayedToggleIsUndoneByIt) {
  ScopedEnv open("QP_OPEN_PANEL", "1");
  app_->use_manual_time();
  auto& time = app_->manual_time();
  auto panel = add_panel();
  ::testing::internal::CaptureStderr();
  qp::setup_app(app_, state_);
  ::testing::internal::GetCapturedStderr();
  // The click must fall within the delay, so the test first makes sure that the task is waiting.
  ASSERT_TRUE(qp::testing::wait_until([&] { return time.sleeping() == 1; }));
  qp::handle_tray_event(app_, *state_,
                        {.kind = qp::shell::TrayEvent::Kind::Click,
                         .id = "main",
                         .pointer = {},
                         .rect_position = qp::shell::PhysicalPosition{2400, 0},
                         .rect_size = qp::shell::PhysicalSize{60, 48},
                         .button = qp::shell::TrayEvent::Button::Left,
                         .state = qp::shell::TrayEvent::ButtonState::Up});
  EXPECT_TRUE(panel->visible());
  time.advance(kOpenPanelWait);
  ASSERT_TRUE(qp::testing::wait_until([&] { return !panel->visible(); }));
}

TEST_F(StartupTest, ADelayedOpeningIsDroppedWhenTheRuntimeEndsFirst) {
  ScopedEnv open("QP_OPEN_PANEL", "");
  auto panel = add_panel();
  ::testing::internal::CaptureStderr();
  qp::setup_app(app_, state_);
  ::testing::internal::GetCapturedStderr();
  // The runtime is ended while the task still waits. A pending opening must not run afterwards,
  // when the application is on its way out.
  app_->shutdown_runtime();
  // This test runs on real time. That something does not happen cannot be awaited, so the test
  // sleeps 300 ms past the delay and then looks.
  std::this_thread::sleep_for(qp::kOpenPanelDelay + std::chrono::milliseconds(300));
  EXPECT_FALSE(panel->visible());
  EXPECT_TRUE(app_->emitted().empty());
}

TEST_F(StartupTest, WithoutTheSwitchThePanelStaysHidden) {
  auto panel = add_panel();
  ::testing::internal::CaptureStderr();
  qp::setup_app(app_, state_);
  ::testing::internal::GetCapturedStderr();
  // The same span as in the test before: an opening that started in spite of the missing switch
  // would have shown by now.
  std::this_thread::sleep_for(qp::kOpenPanelDelay + std::chrono::milliseconds(300));
  EXPECT_FALSE(panel->visible());
  EXPECT_TRUE(app_->emitted().empty());
}

TEST_F(StartupTest, TheConfigurationIsBuiltOnAThreadWithAnEightMebibyteStack) {
  // Stays 0 if the attributes cannot be read, so the size check below fails instead of passing
  // unseen.
  std::size_t stack = 0;
  std::thread::id ran_on;
  const auto context = qp::build_context_on_thread(qp::kConfigThreadStackBytes, [&] {
    // Asks the running thread for its actual stack size, which shows that the requested size
    // reached the thread and was not merely passed along.
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &stack);
      pthread_attr_destroy(&attr);
    }
    ran_on = std::this_thread::get_id();
    return qp::config::generate_context(qp::config::AssetTable({}));
  });
  // The callback has finished on the other thread by the time its result is returned, which is why
  // stack and ran_on can be read here without a lock.
  ASSERT_TRUE(context.has_value());
  EXPECT_EQ(context->identifier, "fun.quibblepad.app");
  EXPECT_EQ(qp::kConfigThreadStackBytes, 8'388'608u);
  // At least, not exactly: the system may give a thread more stack than was asked for. The line
  // above pins the constant itself, 8 * 1024 * 1024 bytes.
  EXPECT_GE(stack, qp::kConfigThreadStackBytes);
  EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST_F(StartupTest, AThreadThatCannotBeCreatedIsReportedAsAnError) {
  bool ran = false;
  // 2 to the power of 62 bytes is more than a process can address, so creating the thread fails
  // reliably. The caller gets a nonzero error code, and the callback must not have run on some
  // other thread instead.
  const auto context = qp::build_context_on_thread(std::size_t{1} << 62, [&] {
    ran = true;
    return qp::config::generate_context(qp::config::AssetTable({}));
  });
  ASSERT_FALSE(context.has_value());
  EXPECT_NE(context.error(), 0);
  EXPECT_FALSE(ran);
}

using StartupDeathTest = StartupTest;

// An exception in the callback is not handed back as an error value, unlike a thread that cannot
// be created: the program ends with the exception's text. The suite's name ends in DeathTest,
// which makes GoogleTest run it before the other suites.
TEST_F(StartupDeathTest, AFailingConfigurationBuildStopsTheProgram) {
  // The threadsafe style starts the test program anew for the child instead of going on from a
  // plain fork, which matters because the code under test creates threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        static_cast<void>(qp::build_context_on_thread(
            qp::kConfigThreadStackBytes,
            []() -> qp::config::AppContext { throw std::runtime_error("out of words"); }));
      },
      "building the configuration failed: out of words");
}

TEST_F(StartupDeathTest, RunAppEndsWithTheLoopsExitCodeAfterSetup) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        qp::doubles::TestPorts ports;
        qp::shell::fake::FakeBuilder builder;
        builder.set_exit_code(7);
        builder.set_during_run([](qp::shell::fake::FakeBuilder& b) {
          // The order is printed from inside the loop, because the child's memory is gone once it
          // exits and standard error is what the parent can compare. It shows that the instance is
          // claimed before anything is built, and the tray line ahead of it shows that setup came
          // before the loop.
          std::string order;
          for (const auto& entry : b.registrations()) order += entry + ";";
          std::fprintf(stderr, "order=%s windows=%zu\n", order.c_str(),
                       b.context() ? b.context()->windows.size() : 0);
        });
        qp::run_app(builder, ports.ports);
      },
      ::testing::ExitedWithCode(7),
      "tray icon installed\n.*order=facility opener;facility positioner;facility store;"
      "facility http;facility autostart;facility clipboard;on_window_event;on_invoke;on_setup;"
      "on_reopen;claim_instance fun.quibblepad.app;build;run; windows=3");
}

// Whatever keeps the data folder from being claimed must end the start before the application is
// built. The exit code tells the cases apart: 0 when the running copy took over, 3 when it did not
// answer, 1 when it could not be asked or the lock could not be taken.
TEST_F(StartupDeathTest, AStartThatCannotHoldTheDataFolderNeverBuilds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  using Claim = qp::shell::InstanceClaim;
  using Outcome = Claim::Outcome;
  const struct {
    const char* name;
    // Holds either an outcome with its detail text or, as in the last row, the error of an attempt
    // that failed altogether.
    qp::shell::ShellResult<Claim> claim;
    int exit_code;
    const char* output;  // the whole of standard error
  } cases[] = {
      {"handed over", Claim{Outcome::HandedOver, {}}, 0,
       "^\\[quibblepad\\] Quibblepad is already running on this data folder; it was asked to "
       "open its panel, and this copy exits\n$"},
      {"holder not asked", Claim{Outcome::HeldElsewhere, "nothing listens on /d/instance.pipe"}, 1,
       "^\\[quibblepad\\] Quibblepad is already running on this data folder, and it could not "
       "be asked to open its panel \\(nothing listens on /d/instance.pipe\\); this copy "
       "exits\n$"},
      {"holder does not answer", Claim{Outcome::Unanswered, "it did not answer within 5 s"}, 3,
       "^\\[quibblepad\\] Quibblepad is already running on this data folder, but it does not "
       "answer: it was asked to open its panel, and it did not answer within 5 s; this copy "
       "exits\n$"},
      {"no lock", std::unexpected(qp::shell::ShellError{"cannot open /d/instance.lock"}), 1,
       "^\\[quibblepad\\] cannot take the data folder's lock \\(cannot open "
       "/d/instance.lock\\); this copy exits, so that two copies never write one store\n$"},
  };
  for (const auto& c : cases) {
    // Code 7 and the line "ran" are traps: a start that went on to the loop would exit with a code
    // no row expects, and its extra output would not fit a pattern anchored at both ends.
    EXPECT_EXIT(
        {
          qp::doubles::TestPorts ports;
          qp::shell::fake::FakeBuilder builder;
          builder.set_instance_claim(c.claim);
          builder.set_exit_code(7);
          builder.set_during_run(
              [](qp::shell::fake::FakeBuilder&) { std::fprintf(stderr, "ran\n"); });
          qp::run_app(builder, ports.ports);
        },
        ::testing::ExitedWithCode(c.exit_code), c.output)
        << c.name;
  }
}

// The claim itself succeeded here, and its text tells why later starts cannot reach this copy.
// That costs a warning ahead of the setup lines but not the start. The exit code 3 is the loop's
// own, set below, not that of an unanswered claim.
TEST_F(StartupDeathTest, AHolderThatCannotBeAskedToShowItselfSaysSoAndRuns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        qp::doubles::TestPorts ports;
        qp::shell::fake::FakeBuilder builder;
        builder.set_instance_claim(qp::shell::InstanceClaim{
            qp::shell::InstanceClaim::Outcome::Claimed, "cannot make /d/instance.pipe"});
        builder.set_exit_code(3);
        qp::run_app(builder, ports.ports);
      },
      ::testing::ExitedWithCode(3),
      "^\\[quibblepad\\] a later start cannot ask this copy to open its panel \\(cannot make "
      "/d/instance.pipe\\)\n\\[quibblepad\\] tray icon installed\n"
      "\\[quibblepad\\] tray icon shown in the XEmbed system tray\n$");
}

// No display is the desktop's condition, not a fault: a plain exit, no core.
TEST_F(StartupDeathTest, AnApplicationThatCannotBeBuiltEndsTheStartWithoutACore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // ExitedWithCode does not accept a death by signal, so an abort would fail this test even with
  // the right message. The anchored pattern also shows that no setup line was written.
  EXPECT_EXIT(
      {
        qp::doubles::TestPorts ports;
        qp::shell::fake::FakeBuilder builder;
        builder.set_build_error("no display");
        qp::run_app(builder, ports.ports);
      },
      ::testing::ExitedWithCode(1),
      "^\\[quibblepad\\] error while running Quibblepad: no display\n$");
}

}  // namespace
