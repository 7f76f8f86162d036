// A page that loses its web process is loaded again from its own address, up
// to the recovery rule's limit; after that it stays blank and a line says so.
#include "shell/gtk/page_process_watch.hpp"

#include <gtest/gtest.h>

#include <string>

#include "pages.hpp"
#include "shell_fixture.hpp"
#include "support/captured_stderr.hpp"

namespace qp::shell::gtk::testing {
namespace {

int count_of(const std::string& text, const std::string& line) {
  int count = 0;
  for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
  return count;
}

TEST(PageProcessWatch, APageIsLoadedAgainAfterEachLossUpToTheLimitThenLeftBlank) {
  if (!have_display()) GTEST_SKIP() << "no display";
  const std::string reloaded =
      "page of panel: its web process was ended by the program; loading it again";
  const std::string given_up =
      "page of panel: its web process was ended by the program; not loaded again after " +
      std::to_string(PageProcessWatch::kMaxReloads) + " times";
  qp::testing::CapturedStderr output;
  // The run ends once the panel's page has been given up.
  struct Ending {
    qp::testing::CapturedStderr& output;
    AppHandle app;
    guint poll = 0;
  } ending{output, nullptr};
  int panel_loads = 0;
  ShellRun run;
  run.timeout_seconds = 240;  // one new web process per loss, on a loaded machine
  run.on_setup = [&](AppHandle handle) {
    ending.app = handle;
    ending.poll = g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
          auto& self = *static_cast<Ending*>(data);
          if (self.output.text().find("not loaded again") == std::string::npos) {
            return G_SOURCE_CONTINUE;
          }
          self.poll = 0;
          self.app->request_exit(0);
          return G_SOURCE_REMOVE;
        },
        &ending);
  };
  run.on_call = [&](const RecordedCall& recorded, CommandCall& call) {
    if (recorded.name != "loaded") return false;
    call.resolver.resolve("null");
    if (recorded.window != "panel") return true;
    ++panel_loads;
    // Each load of the panel's page ends the web process again, once the
    // answer has gone back.
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto panel = static_cast<Ending*>(data)->app->find_window("panel");
          if (panel) webkit_web_view_terminate_web_process(web_view_of(*panel));
          return G_SOURCE_REMOVE;
        },
        &ending);
    return true;
  };
  const int code =
      run.run(test_context(page_with_script("window.__QUIBBLEPAD__.invoke('loaded', {});")));
  if (ending.poll != 0) g_source_remove(ending.poll);
  ASSERT_EQ(code, 0);
  const std::string lines = output.text();
  EXPECT_EQ(panel_loads, PageProcessWatch::kMaxReloads + 1);
  EXPECT_EQ(count_of(lines, reloaded), PageProcessWatch::kMaxReloads) << lines;
  EXPECT_EQ(count_of(lines, given_up), 1) << lines;
}

}  // namespace
}  // namespace qp::shell::gtk::testing
