// The tray icon, its menu and their handlers, and the window that stands in
// for the icon when no tray shows it.
#include "lib/tray.hpp"

#include <gtest/gtest.h>

#include "config/window_icon.hpp"
#include "lib/tray_stand_in.hpp"
#include "lib_test_support.hpp"

namespace {

using qp::shell::LogicalPosition;
using qp::shell::LogicalSize;
using qp::shell::MenuEntry;
using qp::shell::PhysicalPosition;
using qp::shell::PhysicalSize;
using qp::shell::TrayEvent;
using qp::shell::TrayRect;

// The base fixture supplies app_, state_ and add_panel(). Tests that release an application, or
// need a fresh one per case, create their own FakeApp.
class TrayTest : public qp::testing::ShellLogicTest {};

TEST_F(TrayTest, MenuHasItsThreeItemsAndASeparatorInOrder) {
  const auto menu = qp::tray_menu();
  // The separator counts as an entry, hence four for three items. ASSERT stops the test here,
  // before the indexing below could run past the end.
  ASSERT_EQ(menu.size(), 4u);
  const auto expect_item = [](const MenuEntry& entry, const char* id, const char* text,
                              std::optional<std::string> accelerator) {
    EXPECT_FALSE(entry.separator) << id;
    EXPECT_EQ(entry.id, id);
    EXPECT_EQ(entry.text, text);
    EXPECT_TRUE(entry.enabled) << id;
    EXPECT_EQ(entry.accelerator, accelerator) << id;
  };
  expect_item(menu[0], "panel", "Open Quibblepad", std::nullopt);
  // The three escaped bytes are the UTF-8 form of one ellipsis character, not three full stops.
  expect_item(menu[1], "settings", "Settings\xE2\x80\xA6", "CmdOrCtrl+,");
  EXPECT_TRUE(menu[2].separator);
  expect_item(menu[3], "quit", "Quit Quibblepad", "CmdOrCtrl+Q");
}

TEST_F(TrayTest, InstallingRegistersTheIconAndSaysSo) {
  ::testing::internal::CaptureStderr();
  // The double embeds the icon unless told otherwise, so a host is known before install_tray
  // returns and both lines are already in the captured text.
  const auto result = qp::install_tray(app_, state_);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[quibblepad] tray icon installed\n"
            "[quibblepad] tray icon shown in the XEmbed system tray\n");
  ASSERT_TRUE(result.has_value());
  const auto tray = app_->tray();
  ASSERT_TRUE(tray.has_value());
  EXPECT_EQ(tray->id, "main");
  EXPECT_EQ(tray->title, "Quibblepad");
  EXPECT_TRUE(tray->icon_as_template);
  // A left click belongs to the panel, which its release toggles, so it must not open the menu as
  // well.
  EXPECT_FALSE(tray->menu_on_left_click);
  EXPECT_EQ(tray->icon.width, 36u);
  EXPECT_EQ(tray->icon.height, 36u);
  EXPECT_EQ(tray->menu.size(), 4u);
  ASSERT_TRUE(tray->on_tray_event && tray->on_menu_event);
  // The log keeps the order of calls: the icon is decoded before the tray icon is built from it.
  EXPECT_EQ(app_->log(), (std::vector<std::string>{"decode_png", "build_tray_icon"}));
}

TEST_F(TrayTest, TheInstalledLineWaitsUntilAHostShowsTheIcon) {
  // With embedding off, installing still succeeds but no host has taken the icon, so nothing may
  // be printed yet.
  app_->set_tray_embeds(false);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(qp::install_tray(app_, state_).has_value());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  const auto tray = app_->tray();
  ASSERT_TRUE(tray && tray->on_hosts);
  // The not-shown line below names the same 5 s in its text, so the wait and the text have to
  // change together.
  EXPECT_EQ(tray->embed_wait, std::chrono::seconds(5));
  using qp::shell::TrayHosts;
  using qp::shell::TrayWay;
  // No tray took it in time: the window in the icon's place comes up; a host
  // that appears later still shows the icon, and the window goes.
  const struct {
    TrayHosts hosts;
    TrayWay way;
    const char* lines;
    // State after the report, not a change: the second report brings the window up and the third
    // takes it away.
    bool stand_in_shown;
  } reports[] = {
      {{.status_notifier = false, .xembed = false, .xembed_waited = false},
       TrayWay::XEmbed,
       "",
       false},
      {{.status_notifier = false, .xembed = false, .xembed_waited = true},
       TrayWay::XEmbed,
       "[quibblepad] tray icon not shown: no system tray has taken it within 5 s\n",
       true},
      {{.status_notifier = true, .xembed = false, .xembed_waited = false},
       TrayWay::StatusNotifierItem,
       "[quibblepad] tray icon installed\n"
       "[quibblepad] tray icon shown as a StatusNotifierItem\n",
       false},
  };
  // The order matters, as the callback remembers earlier reports: the third one closes the window
  // that the second one opened.
  for (const auto& report : reports) {
    ::testing::internal::CaptureStderr();
    // One call does both jobs: it prints and shows or closes the window, and it returns the way in
    // which the icon is to be offered.
    EXPECT_EQ(tray->on_hosts(report.hosts), report.way) << report.lines;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), report.lines);
    EXPECT_EQ(app_->notice_shown(qp::kTrayStandInId), report.stand_in_shown) << report.lines;
  }
  // One show and one close across three reports: the first report, made while the wait still runs,
  // must leave no trace in the log.
  EXPECT_EQ(app_->log(),
            (std::vector<std::string>{"decode_png", "build_tray_icon", "show_notice tray-stand-in",
                                      "close_notice tray-stand-in"}));
}

TEST_F(TrayTest, WithATrayNoWindowStandsInForTheIcon) {
  ::testing::internal::CaptureStderr();
  // The capture only keeps the installed lines out of the test's own output; their text is checked
  // elsewhere.
  ASSERT_TRUE(qp::install_tray(app_, state_).has_value());
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(app_->notice(qp::kTrayStandInId).has_value());
}

TEST_F(TrayTest, TheWindowInTheIconsPlaceOpensThePanelOrQuits) {
  auto panel = add_panel();
  const auto stand_in = qp::tray_stand_in(app_, state_);
  EXPECT_EQ(stand_in.id, "tray-stand-in");
  EXPECT_NE(stand_in.text.find("needs a system tray"), std::string::npos) << stand_in.text;
  // The two buttons carry the ids and texts of the menu's first and last items, so both ways in
  // read alike.
  ASSERT_EQ(stand_in.buttons.size(), 2u);
  EXPECT_EQ(stand_in.buttons[0].id, "panel");
  EXPECT_EQ(stand_in.buttons[0].text, "Open Quibblepad");
  EXPECT_EQ(stand_in.buttons[1].id, "quit");
  EXPECT_EQ(stand_in.buttons[1].text, "Quit Quibblepad");
  // Opening shows the panel (again, not toggled, when it is shown already).
  for (int opened = 1; opened <= 2; ++opened) {
    // A toggle would hide the panel on the second press. Here it stays visible and the count of
    // emitted events goes from 1 to 2.
    stand_in.on_button("panel");
    EXPECT_TRUE(panel->visible()) << opened;
    EXPECT_EQ(app_->emitted().size(), static_cast<std::size_t>(opened));
  }
  EXPECT_TRUE(app_->exit_requests().empty());
  // An id that is not known is ignored; it must not fall through to quitting.
  stand_in.on_button("something else");
  EXPECT_TRUE(app_->exit_requests().empty());
  stand_in.on_button("quit");
  EXPECT_EQ(app_->exit_requests(), std::vector<int>{0});
}

TEST_F(TrayTest, TheWindowInTheIconsPlaceDoesNotKeepTheApplicationAlive) {
  auto app = qp::shell::fake::FakeApp::create();
  const auto stand_in = qp::tray_stand_in(app, state_);
  // A weak pointer watches the application without owning it. If the button handler held a strong
  // one, the reset below would not free the application and expired() would be false.
  const std::weak_ptr<qp::shell::fake::FakeApp> weak = app;
  app.reset();
  EXPECT_TRUE(weak.expired());
  stand_in.on_button("quit");  // nothing left to act on
}

TEST_F(TrayTest, AWindowInTheIconsPlaceThatCannotBeShownIsSaid) {
  // show_tray_stand_in gives the caller no result here, so the line on stderr is the sign of the
  // failure.
  app_->fail("show_notice");
  ::testing::internal::CaptureStderr();
  qp::show_tray_stand_in(app_, state_);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[quibblepad] the window in place of the tray icon failed: show_notice failed\n");
}

TEST_F(TrayTest, TheCompiledInIconIsA36PixelRgbaPng) {
  const auto png = qp::config::tray_icon_png();
  // A PNG starts with an 8-byte signature, then 8 bytes of length and type for the IHDR chunk.
  // Width therefore starts at byte 16, height at 20, and the last byte read below is number 25,
  // which takes 26 bytes.
  ASSERT_GE(png.size(), 26u);
  // Width and height are four bytes each with the highest first, so a value of 36 sits in the last
  // one, at offset 3.
  EXPECT_EQ(png[16 + 3], 36);  // width, big-endian
  EXPECT_EQ(png[20 + 3], 36);  // height
  EXPECT_EQ(png[24], 8);       // bit depth
  EXPECT_EQ(png[25], 6);       // colour type: RGBA
}

TEST_F(TrayTest, TheRegisteredHandlersReachTheProgram) {
  auto panel = add_panel();
  ::testing::internal::CaptureStderr();
  qp::install_tray(app_, state_);
  ::testing::internal::GetCapturedStderr();
  // A copy of what was registered, so the calls below go through the handlers that install_tray
  // set and not straight to the functions behind them.
  const auto tray = *app_->tray();
  // A left release is the event that toggles; the panel starts hidden, so one such event makes it
  // visible.
  tray.on_tray_event({.kind = TrayEvent::Kind::Click,
                      .id = "main",
                      .pointer = {},
                      .rect_position = PhysicalPosition{2400, 0},
                      .rect_size = PhysicalSize{60, 48},
                      .button = TrayEvent::Button::Left,
                      .state = TrayEvent::ButtonState::Up});
  EXPECT_TRUE(panel->visible());
  tray.on_menu_event({"quit"});
  EXPECT_EQ(app_->exit_requests(), std::vector<int>{0});
}

TEST_F(TrayTest, HandlersDoNotKeepTheApplicationAlive) {
  auto app = qp::shell::fake::FakeApp::create();
  ::testing::internal::CaptureStderr();
  qp::install_tray(app, state_);
  ::testing::internal::GetCapturedStderr();
  // The copy keeps the handlers alive after the application has gone, which is the situation under
  // test.
  const auto tray = *app->tray();
  const std::weak_ptr<qp::shell::fake::FakeApp> weak = app;
  app.reset();
  EXPECT_TRUE(weak.expired());
  tray.on_menu_event({"quit"});  // nothing left to act on
}

TEST_F(TrayTest, FailuresAreReportedOnceAndStopTheInstallation) {
  {
    // Decoding is the first step, so its failure must end the installation: the log below has no
    // build_tray_icon.
    app_->fail("decode_png");
    ::testing::internal::CaptureStderr();
    const auto result = qp::install_tray(app_, state_);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[quibblepad] tray icon failed: decode_png failed\n");
    EXPECT_FALSE(result.has_value());
    // With no icon, the window in its place is the way in.
    EXPECT_EQ(app_->log(), (std::vector<std::string>{"decode_png", "show_notice tray-stand-in"}));
    EXPECT_TRUE(app_->notice_shown(qp::kTrayStandInId));
  }
  {
    // A fresh application, since app_ still has its failing decode_png and would never reach the
    // build step.
    auto app = qp::shell::fake::FakeApp::create();
    app->fail("build_tray_icon");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(qp::install_tray(app, state_).has_value());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[quibblepad] tray icon failed: build_tray_icon failed\n");
    EXPECT_FALSE(app->tray().has_value());
    EXPECT_TRUE(app->notice_shown(qp::kTrayStandInId));
  }
}

struct TrayEventCase {
  const char* name;
  TrayEvent::Kind kind;
  TrayEvent::Button button;
  TrayEvent::ButtonState state;
  // Whether the event's rectangle is kept for placing the panel later.
  bool stores;
  // Whether the panel's visibility changes; it starts hidden, so a toggle is the same as being
  // visible afterwards.
  bool toggles;
};

TEST_F(TrayTest, EventsStoreTheRectangleAndOnlyALeftReleaseToggles) {
  using B = TrayEvent::Button;
  using K = TrayEvent::Kind;
  using S = TrayEvent::ButtonState;
  // Storing and toggling are separate decisions. Presses, other buttons and pointer moves refresh
  // the rectangle without toggling; a double click does neither, even though it carries a
  // rectangle and a left release.
  const TrayEventCase cases[] = {
      {"left press", K::Click, B::Left, S::Down, true, false},
      {"left release", K::Click, B::Left, S::Up, true, true},
      {"right release", K::Click, B::Right, S::Up, true, false},
      {"right press", K::Click, B::Right, S::Down, true, false},
      {"middle release", K::Click, B::Middle, S::Up, true, false},
      {"double click", K::DoubleClick, B::Left, S::Up, false, false},
      {"enter", K::Enter, B::Left, S::Up, true, false},
      {"move", K::Move, B::Left, S::Up, true, false},
      {"leave", K::Leave, B::Left, S::Up, true, false},
  };
  for (const auto& c : cases) {
    // A new application per case: a rectangle stored by an earlier case would hide that the double
    // click stores none, and a panel left visible would turn a toggle round.
    auto app = qp::shell::fake::FakeApp::create();
    auto panel = app->add_window("panel");
    qp::handle_tray_event(app, *state_,
                          {.kind = c.kind,
                           .id = "main",
                           .pointer = {2420, 10},
                           .rect_position = PhysicalPosition{2400, -3},
                           .rect_size = PhysicalSize{60, 48},
                           .button = c.button,
                           .state = c.state});
    const auto stored = app->tray_rect_state().load();
    EXPECT_EQ(stored.has_value(), c.stores) << c.name;
    if (stored) {
      // The whole numbers pass over unchanged, and the negative top edge of -3 is not clamped to
      // 0.
      EXPECT_EQ(*stored, (TrayRect{2400, -3, 60, 48})) << c.name;
    }
    EXPECT_EQ(panel->visible(), c.toggles) << c.name;
  }
}

TEST_F(TrayTest, LogicalRectanglesAreStoredUnscaled) {
  // The fractions would change under any scaling other than 1, so finding 1200.5 and 22.5 again
  // shows that the numbers are taken as they come.
  qp::handle_tray_event(app_, *state_,
                        {.kind = TrayEvent::Kind::Move,
                         .id = "main",
                         .pointer = {},
                         .rect_position = LogicalPosition{1200.5, 0.25},
                         .rect_size = LogicalSize{22.5, 12},
                         .button = TrayEvent::Button::Left,
                         .state = TrayEvent::ButtonState::Up});
  EXPECT_EQ(app_->tray_rect_state().load(), (TrayRect{1200.5, 0.25, 22.5, 12}));
}

// x is the icon's left edge; the top edge stays at 0 and the size at 60 by 48, so tests differ by
// position alone.
TrayEvent left_click(TrayEvent::ButtonState state, std::int32_t x) {
  return {.kind = TrayEvent::Kind::Click,
          .id = "main",
          .pointer = {},
          .rect_position = PhysicalPosition{x, 0},
          .rect_size = PhysicalSize{60, 48},
          .button = TrayEvent::Button::Left,
          .state = state};
}

TEST_F(TrayTest, AClickTogglesOnceAndPlacesThePanelUnderTheLatestRectangle) {
  auto panel = add_panel();
  // The press stores a rectangle at 1000 and leaves the panel hidden. The release at 2400 must
  // replace that rectangle before the panel is placed.
  qp::handle_tray_event(app_, *state_, left_click(TrayEvent::ButtonState::Down, 1000));
  EXPECT_FALSE(panel->visible());
  qp::handle_tray_event(app_, *state_, left_click(TrayEvent::ButtonState::Up, 2400));
  EXPECT_TRUE(panel->visible());
  // The icon spans 2400 to 2460, so its centre is 2430, and the panel's left edge lies 380 to the
  // left of it at 2050. Its top, 74, is 26 below the icon's lower edge at 48.
  EXPECT_EQ(panel->position(), (PhysicalPosition{2050, 74}));
  EXPECT_EQ(app_->emitted().size(), 1u);
  // The next click hides it.
  qp::handle_tray_event(app_, *state_, left_click(TrayEvent::ButtonState::Down, 2400));
  qp::handle_tray_event(app_, *state_, left_click(TrayEvent::ButtonState::Up, 2400));
  EXPECT_FALSE(panel->visible());
  // Hiding emits nothing, so the count stays at the 1 from showing.
  EXPECT_EQ(app_->emitted().size(), 1u);
}

TEST_F(TrayTest, APointerMoveLetsTheMenuPlaceThePanelUnderTheIcon) {
  auto panel = add_panel();
  qp::handle_tray_event(app_, *state_,
                        {.kind = TrayEvent::Kind::Move,
                         .id = "main",
                         .pointer = {},
                         .rect_position = PhysicalPosition{2400, 0},
                         .rect_size = PhysicalSize{60, 48},
                         .button = TrayEvent::Button::Left,
                         .state = TrayEvent::ButtonState::Up});
  // A menu event brings an id but no rectangle, so the place has to come from what the pointer
  // move stored.
  qp::handle_menu_event(app_, *state_, {"panel"});
  EXPECT_EQ(panel->position(), (PhysicalPosition{2050, 74}));
}

TEST_F(TrayTest, MenuItemsActByTheirExactId) {
  auto panel = add_panel();
  auto settings = app_->add_window("settings");
  // Minimised at first, so that the settings item has to restore the window as well as show and
  // focus it.
  settings->set_minimized(true);

  qp::handle_menu_event(app_, *state_, {"panel"});
  EXPECT_TRUE(panel->visible());
  qp::handle_menu_event(app_, *state_, {"panel"});  // visible already: shown again, not toggled
  EXPECT_TRUE(panel->visible());
  EXPECT_EQ(app_->emitted().size(), 2u);

  qp::handle_menu_event(app_, *state_, {"settings"});
  EXPECT_TRUE(settings->visible());
  EXPECT_FALSE(settings->minimized());
  EXPECT_TRUE(settings->focused());
  EXPECT_TRUE(app_->exit_requests().empty());

  // Starting from an empty log, any window or application call made for an unknown id would show
  // up below.
  app_->clear_log();
  // Near misses in case and spacing, along with words that are no item's id; "main" is the icon's
  // own id and must not act as a menu item.
  for (const char* id : {"Quit", "quit ", "", "open", "Panel", "SETTINGS", "main"}) {
    qp::handle_menu_event(app_, *state_, {id});
  }
  EXPECT_TRUE(app_->log().empty());

  qp::handle_menu_event(app_, *state_, {"quit"});
  EXPECT_EQ(app_->exit_requests(), std::vector<int>{0});
}

}  // namespace
