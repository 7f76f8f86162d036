// The run of the GTK shell: facilities attached before the setup hook,
// their commands routed from pages, exit work before the loop returns, and
// the exit code requested from any thread.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "pages.hpp"
#include "shell/gtk/gtk_builder.hpp"
#include "shell/invoke_router.hpp"
#include "shell_fixture.hpp"

namespace qp::shell::gtk::testing {
namespace {

using nlohmann::json;

struct Journal {
  std::vector<std::string> entries;
  json call_args;
  std::string call_window;
};

// Stands in for the key-value store module, which the permission table allows.
class RecordingFacility final : public Facility {
 public:
  explicit RecordingFacility(Journal& journal) : journal_(journal) {}
  std::string_view module() const override { return "store"; }
  void attach(std::shared_ptr<App> app) override {
    journal_.entries.push_back(std::string("attach") + (app ? " app" : " none") +
                               (app && app->windows().empty() ? " before windows" : ""));
  }
  void handle(std::string_view command, CommandCall call) override {
    journal_.entries.push_back("handle " + std::string(command));
    journal_.call_window = call.webview ? call.webview->window_label : "";
    journal_.call_args = std::get<json>(call.payload);
    call.resolver.resolve(R"({"value":"kept"})");
  }
  void on_exit() override { journal_.entries.push_back("exit work"); }

 private:
  Journal& journal_;
};

TEST(ShellLifecycle, FacilitiesAttachFirstServeTheirCommandsAndRunTheirExitWorkLast) {
  if (!have_display()) GTEST_SKIP() << "no display";
  Journal journal;
  json report;
  std::thread worker;
  auto builder = make_builder();
  builder->register_facility(std::make_unique<RecordingFacility>(journal));
  AppHandle app_handle;
  builder->on_setup([&](AppHandle app) {
    app_handle = app;
    journal.entries.push_back("setup with " + std::to_string(app->windows().size()) + " windows");
  });
  builder->on_invoke([&](CommandCall& call) {
    if (call.name != "report") return false;
    report = std::get<json>(call.payload);
    call.resolver.resolve("null");
    // From another thread: the loop ends with this code after the exit work.
    worker = std::thread([app = app_handle] { app->request_exit(7); });
    return true;
  });
  const auto script = panel_only(R"JS(
    const got = await q.invoke('plugin:store|get', { key: 'k' });
    let refused = null;
    try { await q.invoke('plugin:store|no_such_command', {}); } catch (e) { refused = e; }
    let unknownModule = null;
    try { await q.invoke('plugin:nothing|get', {}); } catch (e) { unknownModule = e; }
    await q.invoke('report', { got, refused, unknownModule });
  )JS");
  auto application = builder->build(test_context(page_with_script(script)));
  ASSERT_TRUE(application) << application.error().message;
  const int code = (*application)->run();
  worker.join();

  EXPECT_EQ(code, 7);
  EXPECT_EQ(journal.entries,
            (std::vector<std::string>{"attach app before windows", "setup with 3 windows",
                                      "handle get", "exit work"}));
  EXPECT_EQ(journal.call_window, "panel");
  EXPECT_EQ(journal.call_args, (json{{"key", "k"}}));
  EXPECT_EQ(report["got"], (json{{"value", "kept"}}));
  EXPECT_EQ(report["refused"], not_allowed_text("plugin:store|no_such_command", "panel"));
  EXPECT_EQ(report["unknownModule"], not_allowed_text("plugin:nothing|get", "panel"));
}

TEST(ShellLifecycle, TheSystemsRequestToQuitEndsTheLoopWithItsExitWork) {
  if (!have_display()) GTEST_SKIP() << "no display";
  Journal journal;
  auto builder = make_builder();
  builder->register_facility(std::make_unique<RecordingFacility>(journal));
  builder->on_setup([](AppHandle) { std::raise(SIGTERM); });
  auto application = builder->build(test_context(page_with_script("")));
  ASSERT_TRUE(application);
  EXPECT_EQ((*application)->run(), 0);
  ASSERT_FALSE(journal.entries.empty());
  EXPECT_EQ(journal.entries.back(), "exit work");
}

TEST(ShellLifecycle, WithoutADisplayBuildingFailsWithAnError) {
  // GTK opens its display once per process; run alone, this test sees none.
  if (gdk_display_get_default() != nullptr) GTEST_SKIP() << "GTK is open in this process";
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  auto application = make_builder()->build(test_context(page_with_script("")));
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
  ASSERT_FALSE(application);
  EXPECT_EQ(application.error().message, "cannot open the display");
}

}  // namespace
}  // namespace qp::shell::gtk::testing
