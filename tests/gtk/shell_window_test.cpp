// The program's three windows on the real GTK shell: creation, flags,
// geometry, threads, close requests and focus.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "pages.hpp"
#include "shell_fixture.hpp"
// X11 macros last: they clash with names in the test framework.
#include <gdk/gdkx.h>

namespace qp::shell::gtk::testing {
namespace {

using nlohmann::json;

// The thread is a member so that TearDown can join it even when a fatal assertion leaves a test
// body early. Destroying a std::thread that is still joinable terminates the whole test program.
class ShellWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp keeps the test body from running, so the tests can use GTK without
    // asking for a display themselves. TearDown still runs.
    if (!have_display()) GTEST_SKIP() << "no display";
  }
  void TearDown() override {
    // Not joinable when a test started no thread or has joined it already, and joining it then
    // would throw.
    if (worker.joinable()) worker.join();
  }
  std::thread worker;
};

// GDK reports the name "unknown" when no window manager has announced itself on the screen. The
// screen is tested for null and for being an X11 one first, because the name can only be asked of
// an X11 screen. Tests use the answer to leave out what only a window manager carries out.
bool have_window_manager() {
  GdkScreen* screen = gdk_screen_get_default();
  return screen != nullptr && GDK_IS_X11_SCREEN(screen) &&
         std::string(gdk_x11_screen_get_window_manager_name(screen)) != "unknown";
}

// A widget that is not realized has no GdkWindow. It then reads as having no state flags at all,
// so callers can test a bit without a null check.
GdkWindowState state_of(Window& window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(gtk_window_of(window)));
  return gdk_window != nullptr ? gdk_window_get_state(gdk_window) : GdkWindowState{};
}

// Visible is the flag that showing a widget sets; mapped means that its window has been put up.
// Tests wait for this before they measure, close or resize a window.
bool mapped(Window& window) { return gtk_widget_get_mapped(GTK_WIDGET(gtk_window_of(window))); }

// Web processes that are children of this test process.
std::set<int> web_processes() {
  // Stays empty if /proc cannot be opened. Callers that need a process therefore check for an
  // empty or wrongly sized result themselves.
  std::set<int> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = readdir(proc)) {
    // Every entry is tried, not only the numeric ones. Most others have no readable stat file and
    // fail at getline, as does a process that ended since readdir named it. The entry "." leads to
    // /proc/stat, whose first line has no parentheses and is dropped below.
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The name stands in parentheses and may hold spaces or parentheses of its own, so it runs
    // from the first "(" to the last ")". The line "812 (WebKitWebProces) S 790 ..." gives the
    // name WebKitWebProces, the state S and the parent 790.
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string name = line.substr(open + 1, close - open - 1);
    // Starts two past the closing parenthesis to skip it and the space after it, which leaves the
    // state letter as the first field.
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    // Linux cuts a process name to 15 characters, so WebKitWebProcess loses its last letter here.
    // State Z is a child that has ended but has not been reaped; counting it would report a
    // process that no longer runs. Only direct children match.
    if (parent == getpid() && name.starts_with("WebKitWebProces") && state != 'Z') {
      found.insert(std::atoi(entry->d_name));
    }
  }
  closedir(proc);
  return found;
}

TEST_F(ShellWindows, TheRecordsBecomeHiddenWindowsInRecordOrderWithTheirFlags) {
  ShellRun run;
  std::vector<std::string> labels;
  AppHandle app_handle;
  // The checks run inside the setup callback, while the windows exist and before anything has
  // shown them. The labels are gathered in a loop of their own, and their order is compared after
  // the run.
  run.on_setup = [&](AppHandle app) {
    app_handle = app;
    for (const auto& window : app->windows()) labels.push_back(window->label());
    for (const auto& window : app->windows()) {
      GtkWindow* w = gtk_window_of(*window);
      ASSERT_NE(w, nullptr);
      SCOPED_TRACE(window->label());
      EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(w)));
      // A failed query reads as visible here, so an error fails the check instead of passing for a
      // hidden window.
      EXPECT_EQ(window->is_visible().value_or(true), false);
      // Realized: the desktop already knows the hidden window.
      EXPECT_TRUE(gtk_widget_get_realized(GTK_WIDGET(w)));
      // The role carries the record's label, which makes the three windows distinguishable by more
      // than their titles.
      EXPECT_STREQ(gtk_window_get_role(w), window->label().c_str());
      GdkPixbuf* icon = gtk_window_get_icon(w);
      ASSERT_NE(icon, nullptr);
      EXPECT_EQ(gdk_pixbuf_get_width(icon), 32);
      EXPECT_EQ(gdk_pixbuf_get_height(icon), 32);
      ASSERT_NE(web_view_of(*window), nullptr);
    }
    auto panel = app->find_window("panel");
    auto welcome = app->find_window("welcome");
    auto settings = app->find_window("settings");
    ASSERT_TRUE(panel && welcome && settings);
    GtkWindow* p = gtk_window_of(*panel);
    EXPECT_STREQ(gtk_window_get_title(p), "Quibblepad");
    EXPECT_FALSE(gtk_window_get_decorated(p));
    EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(p));
    EXPECT_TRUE(gtk_window_get_skip_pager_hint(p));
    EXPECT_FALSE(gtk_window_get_focus_on_map(p));
    GtkWindow* w = gtk_window_of(*welcome);
    EXPECT_TRUE(gtk_window_get_decorated(w));
    EXPECT_FALSE(gtk_window_get_skip_taskbar_hint(w));
    EXPECT_TRUE(gtk_window_get_focus_on_map(w));
    GtkWindowPosition position{};
    // The placement policy is read as a property because gtk_window_get_position gives
    // coordinates, not the policy.
    g_object_get(w, "window-position", &position, nullptr);
    EXPECT_EQ(position, GTK_WIN_POS_CENTER);
    GtkWindow* s = gtk_window_of(*settings);
    EXPECT_STREQ(gtk_window_get_title(s), "Quibblepad Settings");
    EXPECT_TRUE(gtk_window_get_decorated(s));
    EXPECT_TRUE(gtk_window_get_resizable(s));
    // The three windows load the same page. The panel's address has no query, while the other two
    // name their window in it, and the query is what tells them apart.
    EXPECT_STREQ(webkit_web_view_get_uri(web_view_of(*panel)), "quibblepad://localhost/index.html");
    EXPECT_STREQ(webkit_web_view_get_uri(web_view_of(*welcome)),
                 "quibblepad://localhost/index.html?window=welcome");
    EXPECT_STREQ(webkit_web_view_get_uri(web_view_of(*settings)),
                 "quibblepad://localhost/index.html?window=settings");
    // Every page uses one settings object with hardware acceleration off.
    WebKitSettings* shared = webkit_web_view_get_settings(web_view_of(*panel));
    // These compare pointers: the views must hold the very same object, not merely equal settings,
    // so that a change made through one reaches all three.
    EXPECT_EQ(webkit_web_view_get_settings(web_view_of(*welcome)), shared);
    EXPECT_EQ(webkit_web_view_get_settings(web_view_of(*settings)), shared);
    EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(shared),
              WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Each view has a content manager of its own, so a call names its window.
    EXPECT_NE(webkit_web_view_get_user_content_manager(web_view_of(*panel)),
              webkit_web_view_get_user_content_manager(web_view_of(*welcome)));
    // Nothing else in this test ends the run, so without this request run.run would not come back.
    app->request_exit(0);
  };
  ASSERT_EQ(run.run(test_context(page_with_script(""))), 0);
  EXPECT_EQ(labels, (std::vector<std::string>{"panel", "welcome", "settings"}));
}

TEST_F(ShellWindows, TheThreePagesShareOneWebProcess) {
  ShellRun run;
  // The baseline is taken before the run starts, so that processes left by earlier tests are not
  // counted as new ones.
  const std::set<int> before = web_processes();
  std::vector<int> started;
  int ready = 0;
  AppHandle app_handle;
  run.on_setup = [&](AppHandle app) { app_handle = app; };
  run.on_call = [&](const RecordedCall& recorded, CommandCall& call) {
    // Answered before anything else, so that the page's call is settled even when this is the call
    // that ends the run.
    call.resolver.resolve("null");
    // Each page's script calls ready once, so the third call means that all three pages are
    // running. The count passes 3 only once, which keeps the snapshot from being taken twice.
    if (recorded.name == "ready" && ++ready == 3) {
      // The set difference needs both inputs sorted, which std::set provides. With {12} before and
      // {12, 40} now, it yields {40}.
      std::ranges::set_difference(web_processes(), before, std::back_inserter(started));
      app_handle->request_exit(0);
    }
    return true;
  };
  ASSERT_EQ(run.run(test_context(page_with_script("window.__QUIBBLEPAD__.invoke('ready');"))), 0);
  // Pages of earlier runs in this process may still have theirs; this run started one.
  EXPECT_EQ(started.size(), 1u);
}

// GIO's NetworkManager monitor would make the web process wait on the system
// bus; the one it starts with reads the kernel's routes instead.
TEST_F(ShellWindows, TheWebProcessWatchesTheNetworkWithoutAskingNetworkManager) {
  ShellRun run;
  std::vector<std::string> monitors;
  AppHandle app_handle;
  run.on_setup = [&](AppHandle app) { app_handle = app; };
  // Any page's first call will do: a page that can call has a web process whose environment can be
  // read.
  run.on_call = [&](const RecordedCall&, CommandCall& call) {
    call.resolver.resolve("null");
    // Later calls are still answered but add no second sample.
    if (!monitors.empty()) return true;
    for (const int pid : web_processes()) {
      // This file holds the environment the process was started with, as NAME=value entries
      // separated by NUL bytes, hence the NUL delimiter for getline below.
      std::ifstream environ("/proc/" + std::to_string(pid) + "/environ");
      std::string monitor = "(none)";
      for (std::string entry; std::getline(environ, entry, '\0');) {
        // The prefix, with its equals sign, is 24 characters long, so substr(24) leaves the value
        // alone. Without the variable the text stays "(none)", which then shows up in the failure
        // message.
        if (entry.starts_with("GIO_USE_NETWORK_MONITOR=")) monitor = entry.substr(24);
      }
      monitors.push_back(monitor);
    }
    app_handle->request_exit(0);
    return true;
  };
  ASSERT_EQ(run.run(test_context(page_with_script("window.__QUIBBLEPAD__.invoke('ready');"))), 0);
  // With no sample the loop below would check nothing and the test would pass for the wrong
  // reason.
  ASSERT_FALSE(monitors.empty());
  for (const auto& monitor : monitors) EXPECT_EQ(monitor, "netlink");
}

TEST_F(ShellWindows, WindowOperationsFromAWorkerThreadRunOnTheMainThreadInOrder) {
  ShellRun run;
  std::vector<std::string> order;
  std::vector<bool> on_main;
  // The results start out as errors, so one that the worker never fills in fails its assertion
  // with the text "unset".
  ShellResult<PhysicalPosition> position = std::unexpected(ShellError{"unset"});
  ShellResult<PhysicalSize> size = std::unexpected(ShellError{"unset"});
  std::optional<MonitorInfo> monitor;
  ShellResult<bool> shown = std::unexpected(ShellError{"unset"});
  ShellResult<bool> hidden = std::unexpected(ShellError{"unset"});
  bool worker_was_main = true;
  run.on_setup = [&](AppHandle app) {
    // The worker goes on after the setup callback has returned, so it takes its own copy of the
    // app handle. Everything else it refers to is a local of the test, read only after the join.
    worker = std::thread([&, app] {
      worker_was_main = app->on_main_thread();
      auto panel = app->find_window("panel");
      // Many moves in a row make a change of order visible. The last one, with i = 40, asks for 10
      // * 40 = 400 and 20 + 40 = 60, and the query that follows must see exactly that position.
      for (int i = 1; i <= 40; ++i) (void)panel->set_position({10 * i, 20 + i});
      position = panel->outer_position();
      (void)panel->set_size({300, 200});
      size = panel->outer_size();
      monitor = panel->current_monitor();
      // Posts a probe that notes the panel's visibility when the main thread reaches it, not when
      // the worker posts it. The panel handle and the tag pointer are copied because this call may
      // have returned by then; the tags are literals, so the pointer stays valid.
      auto visible_now = [&, panel](const char* tag) {
        (void)app->run_on_main_thread([&, panel, tag] {
          // Both vectors are touched only in these main-thread tasks until the run is over, so
          // they need no lock.
          on_main.push_back(app->on_main_thread());
          order.push_back(
              std::string(tag) + "=" +
              (gtk_widget_get_visible(GTK_WIDGET(gtk_window_of(*panel))) ? "shown" : "hidden"));
        });
      };
      visible_now("start");
      (void)panel->show();
      visible_now("after show");
      // Asked between show and hide, so the answer must be true although the panel ends up hidden.
      // The same query after hide must give false.
      shown = panel->is_visible();
      (void)panel->hide();
      visible_now("after hide");
      hidden = panel->is_visible();
      // Asked for last, once every window operation and probe has been issued.
      app->request_exit(0);
    });
  };
  ASSERT_EQ(run.run(test_context(page_with_script(""))), 0);
  // The results are plain variables written by the worker. Joining it makes those writes complete
  // and visible before they are read below.
  worker.join();

  EXPECT_FALSE(worker_was_main);
  EXPECT_EQ(order,
            (std::vector<std::string>{"start=hidden", "after show=shown", "after hide=hidden"}));
  EXPECT_EQ(on_main, (std::vector<bool>{true, true, true}));
  ASSERT_TRUE(position) << position.error().message;
  EXPECT_EQ(*position, (PhysicalPosition{400, 60}));
  ASSERT_TRUE(size) << size.error().message;
  EXPECT_EQ(*size, (PhysicalSize{300, 200}));
  ASSERT_TRUE(shown) << shown.error().message;
  EXPECT_EQ(*shown, true);
  ASSERT_TRUE(hidden) << hidden.error().message;
  EXPECT_EQ(*hidden, false);
  ASSERT_TRUE(monitor);
  EXPECT_EQ(monitor->scale_factor, 1.0);
  // The size of the work area depends on the display in use, so it is only required not to be
  // empty.
  EXPECT_GT(monitor->work_area_size.width, 0u);
  EXPECT_GT(monitor->work_area_size.height, 0u);
}

TEST_F(ShellWindows, AShownPanelIsWhereTheProgramPutItWithTheSizeItGaveIt) {
  ShellRun run;
  bool placed = false;
  std::vector<WindowEvent::Kind> events;
  GdkRectangle frame{};
  ShellResult<PhysicalPosition> reported = std::unexpected(ShellError{"unset"});
  ShellResult<PhysicalSize> reported_size = std::unexpected(ShellError{"unset"});
  bool above = false;
  bool sticky = false;
  bool refitted = false;
  run.on_window_event = [&](Window& window, const WindowEvent& event) {
    // Events of the other windows are left out, since a move of theirs would satisfy the wait for
    // Moved below.
    if (window.label() == "panel") events.push_back(event.kind);
  };
  run.on_setup = [&](AppHandle app) {
    auto panel = app->find_window("panel");
    (void)panel->set_size({300, 400});
    (void)panel->set_position({200, 150});
    (void)panel->set_visible_on_all_workspaces(true);
    (void)panel->show();
    // All four numbers must hold at the same moment, as a window can be mapped first and moved or
    // sized later. Frame extents include decorations, but the panel has none, so they equal the
    // size it was given.
    placed = spin_until([&] {
      if (!mapped(*panel)) return false;
      gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(gtk_window_of(*panel))),
                                   &frame);
      return frame.x == 200 && frame.y == 150 && frame.width == 300 && frame.height == 400;
    });
    // Keeping a window above others and on every workspace is the window manager's work. Without
    // one the states would not arrive and the waits would merely run out.
    if (have_window_manager()) {
      spin_until([&] { return (state_of(*panel) & GDK_WINDOW_STATE_ABOVE) != 0; });
      spin_until([&] { return (state_of(*panel) & GDK_WINDOW_STATE_STICKY) != 0; });
      // Read again after both waits, so a wait that ran out is recorded as false and reported once
      // the run has ended.
      above = (state_of(*panel) & GDK_WINDOW_STATE_ABOVE) != 0;
      sticky = (state_of(*panel) & GDK_WINDOW_STATE_STICKY) != 0;
    }
    spin_until([&] { return std::ranges::count(events, WindowEvent::Kind::Moved) > 0; });
    // Taken before the second set_size, so these must answer 200,150 and 300x400 and not the later
    // 380x250.
    reported = panel->outer_position();
    reported_size = panel->outer_size();
    // Sized again while shown, as fitting the panel to its page does.
    (void)panel->set_size({380, 250});
    refitted = spin_until([&] {
      gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(gtk_window_of(*panel))),
                                   &frame);
      // The left edge must stay at 200 while the size changes, so a resize that also shifts the
      // panel sideways does not count.
      return frame.width == 380 && frame.height == 250 && frame.x == 200;
    });
    app->request_exit(0);
  };
  ASSERT_EQ(run.run(test_context(page_with_script(""))), 0);
  EXPECT_TRUE(placed) << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height;
  ASSERT_TRUE(reported) << reported.error().message;
  EXPECT_EQ(*reported, (PhysicalPosition{200, 150}));
  ASSERT_TRUE(reported_size) << reported_size.error().message;
  EXPECT_EQ(*reported_size, (PhysicalSize{300, 400}));
  EXPECT_NE(std::ranges::count(events, WindowEvent::Kind::Moved), 0);
  EXPECT_TRUE(refitted) << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height;
  if (have_window_manager()) {
    EXPECT_TRUE(above);
    EXPECT_TRUE(sticky);
  }
}

TEST_F(ShellWindows, TheSettingsWindowKeepsItsMinimumSize) {
  ShellRun run;
  int width = 0;
  int height = 0;
  run.on_setup = [&](AppHandle app) {
    auto settings = app->find_window("settings");
    GtkWindow* w = gtk_window_of(*settings);
    (void)settings->show();
    spin_until([&] { return mapped(*settings); });
    // Goes straight to GTK with a size far below the minimum, so what limits it is the window's
    // own constraint.
    gtk_window_resize(w, 100, 100);
    spin_until(
        [&] {
          gtk_window_get_size(w, &width, &height);
          // Ends the wait once the window has shrunk. A width of 420, the least allowed, is below
          // 480 and so counts. If nothing changes, the wait ends after 1.5 seconds and the size is
          // checked as it is.
          return width < 480;
        },
        std::chrono::milliseconds(1500));
    gtk_window_get_size(w, &width, &height);
    app->request_exit(0);
  };
  ASSERT_EQ(run.run(test_context(page_with_script(""))), 0);
  EXPECT_GE(width, 420);
  EXPECT_GE(height, 480);
}

TEST_F(ShellWindows, APreventedCloseKeepsTheWindowAndAnotherCloseDestroysIt) {
  ShellRun run;
  std::vector<std::string> seen;
  bool welcome_alive = false;
  bool settings_gone = false;
  // Both windows receive the same request and only the welcome window's is prevented, so the two
  // outcomes can be compared within one run.
  run.on_window_event = [&](Window& window, const WindowEvent& event) {
    if (event.kind == WindowEvent::Kind::CloseRequested) {
      ASSERT_TRUE(event.close_request);
      seen.push_back("close " + window.label());
      if (window.label() == "welcome") event.close_request->prevent_close();
    } else if (event.kind == WindowEvent::Kind::Destroyed) {
      seen.push_back("destroyed " + window.label());
    }
  };
  run.on_setup = [&](AppHandle app) {
    auto welcome = app->find_window("welcome");
    auto settings = app->find_window("settings");
    (void)welcome->show();
    (void)settings->show();
    spin_until([&] { return mapped(*welcome) && mapped(*settings); });
    // Has the effect of the window manager's close button: a request the program can refuse. It is
    // handled later in the main loop, hence the wait that follows.
    gtk_window_close(gtk_window_of(*welcome));
    gtk_window_close(gtk_window_of(*settings));
    // The settings window is closed second, so once it is gone the welcome window's request has
    // had its turn too.
    spin_until([&] { return app->find_window("settings") == nullptr; });
    welcome_alive = app->find_window("welcome") != nullptr && *welcome->is_visible();
    // The negation tests whether the result is an error, not whether the window is hidden: asking
    // a destroyed window must fail. The local handle keeps the object usable after the app has
    // dropped it.
    settings_gone = app->find_window("settings") == nullptr && !settings->is_visible();
    app->request_exit(0);
  };
  ASSERT_EQ(run.run(test_context(page_with_script(""))), 0);
  // The whole list is compared, so it also shows that the welcome window is never reported as
  // destroyed, not even when the run ends.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"close welcome", "close settings", "destroyed settings"}));
  EXPECT_TRUE(welcome_alive);
  EXPECT_TRUE(settings_gone);
}

TEST_F(ShellWindows, FocusChangesAreReportedToTheWindowEventHandler) {
  if (!have_window_manager()) GTEST_SKIP() << "focus needs a window manager";
  ShellRun run;
  std::vector<std::string> focus;
  run.on_window_event = [&](Window& window, const WindowEvent& event) {
    if (event.kind == WindowEvent::Kind::Focused) {
      // A gain is noted as "panel+" and a loss as "panel-", which keeps the order across windows
      // in one list.
      focus.push_back(window.label() + (event.focused ? "+" : "-"));
    }
  };
  run.on_setup = [&](AppHandle app) {
    auto panel = app->find_window("panel");
    auto settings = app->find_window("settings");
    (void)panel->show();
    (void)panel->set_focus();
    // The panel must really hold the focus before the settings window asks for it. Otherwise there
    // might be no loss to report.
    spin_until([&] { return std::ranges::count(focus, "panel+") > 0; });
    (void)settings->show();
    (void)settings->set_focus();
    spin_until([&] { return std::ranges::count(focus, "panel-") > 0; });
    app->request_exit(0);
  };
  ASSERT_EQ(run.run(test_context(page_with_script(""))), 0);
  const auto gained = std::ranges::find(focus, "panel+");
  const auto lost = std::ranges::find(focus, "panel-");
  ASSERT_NE(gained, focus.end()) << ::testing::PrintToString(focus);
  ASSERT_NE(lost, focus.end()) << ::testing::PrintToString(focus);
  // Both iterators point into the same vector at the first event of their kind, so comparing them
  // compares the order of arrival. The checks above make sure that neither is the end.
  EXPECT_LT(gained, lost);
}

}  // namespace
}  // namespace qp::shell::gtk::testing

namespace qp::shell::gtk::testing {
namespace {

TEST_F(ShellWindows, ASizeGivenWhileHiddenHoldsWhenThePanelIsShown) {
  ShellRun run;
  GdkRectangle frame{};
  bool sized = false;
  run.on_setup = [&](AppHandle app) {
    auto panel = app->find_window("panel");
    (void)panel->set_size({380, 382});
    // A condition that is never met makes this a plain 300 ms of main loop, in which the hidden
    // window handles whatever the resize set off.
    spin_until([] { return false; },
               std::chrono::milliseconds(300));  // the page fits the panel long before it opens
    (void)panel->set_position({300, 40});
    (void)panel->show();
    sized = spin_until([&] {
      if (!mapped(*panel)) return false;
      gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(gtk_window_of(*panel))),
                                   &frame);
      // Only the size is waited for; where the panel lands does not matter to this test.
      return frame.width == 380 && frame.height == 382;
    });
    app->request_exit(0);
  };
  ASSERT_EQ(run.run(test_context(page_with_script(""))), 0);
  EXPECT_TRUE(sized) << frame.width << "x" << frame.height;
}

}  // namespace
}  // namespace qp::shell::gtk::testing

namespace qp::shell::gtk::testing {
namespace {

// A resize request from outside (the window manager carries it out, as it
// would a drag on the window's edge) changes only the settings window.
TEST_F(ShellWindows, OnlyTheSettingsWindowCanBeResizedFromOutside) {
  if (!have_window_manager()) GTEST_SKIP() << "size limits are kept by the window manager";
  ShellRun run;
  std::map<std::string, std::pair<int, int>> sizes;
  run.on_setup = [&](AppHandle app) {
    // The settings window asked last: the window manager handles the requests
    // in the order they came, so once its new size is here, the others' would
    // have come before it.
    auto windows = app->windows();
    // Moves the settings window to the end and keeps the others in their order, so windows.back()
    // below is the settings window whatever order the app lists them in.
    std::ranges::stable_partition(windows,
                                  [](const auto& window) { return window->label() != "settings"; });
    const auto size_of = [](Window& window) {
      int width = 0;
      int height = 0;
      gtk_window_get_size(gtk_window_of(window), &width, &height);
      return std::make_pair(width, height);
    };
    for (const auto& window : windows) {
      (void)window->show();
      // The request needs a window that is already on the screen, and its X11 id is read just
      // below.
      spin_until([&] { return mapped(*window); });
      GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(gtk_window_of(*window)));
      const std::string command = "xdotool windowsize " +
                                  std::to_string(GDK_WINDOW_XID(gdk_window)) +
                                  " 600 700 >/dev/null 2>&1";
      // A status other than 0 means that xdotool is absent or failed, in which case unchanged
      // sizes would prove nothing.
      ASSERT_EQ(std::system(command.c_str()), 0);
    }
    spin_until([&] { return size_of(*windows.back()) == std::make_pair(600, 700); });
    for (const auto& window : windows) sizes[window->label()] = size_of(*window);
    app->request_exit(0);
  };
  ASSERT_EQ(run.run(test_context(page_with_script(""))), 0);
  // The panel and the welcome window keep their own sizes although both were asked for 600x700. A
  // label missing from the map would read as 0x0 and fail.
  EXPECT_EQ(sizes["panel"], std::make_pair(380, 620));
  EXPECT_EQ(sizes["welcome"], std::make_pair(760, 646));
  EXPECT_EQ(sizes["settings"], std::make_pair(600, 700));
}

}  // namespace
}  // namespace qp::shell::gtk::testing
