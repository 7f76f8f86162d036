// The run of the GTK shell: facilities attached before the setup hook,
// their commands routed from pages, exit work before the loop returns, and
// the exit code requested from any thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <asio.hpp>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "pages.hpp"
#include "shell/facilities/facilities.hpp"
#include "shell/gtk/gtk_builder.hpp"
#include "shell/invoke_router.hpp"
#include "shell/runtime.hpp"
#include "shell_fixture.hpp"

namespace qp::shell::gtk::testing {
namespace {

using nlohmann::json;

// Belongs to the test, not to the facility handed to the builder, so it can still be read after
// the run.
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
  // Notes whether it was given an application and whether windows existed yet: the first call is
  // expected to write "attach app before windows", the last one, with null, "attach none".
  void attach(std::shared_ptr<App> app) override {
    journal_.entries.push_back(std::string("attach") + (app ? " app" : " none") +
                               (app && app->windows().empty() ? " before windows" : ""));
  }
  void handle(std::string_view command, CommandCall call) override {
    journal_.entries.push_back("handle " + std::string(command));
    journal_.call_window = call.webview ? call.webview->window_label : "";
    // Throws std::bad_variant_access if the payload is not JSON, so pages must call this with an
    // object.
    journal_.call_args = std::get<json>(call.payload);
    call.resolver.resolve(R"({"value":"kept"})");
  }
  bool serves(std::string_view) const override { return true; }
  void on_exit() override { journal_.entries.push_back("exit work"); }

 private:
  Journal& journal_;
};

// The page drives this run: one allowed store call, two refused calls, then a report whose handler
// starts a thread that asks for exit code 7. The journal then gives the order of the whole run.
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
  // Each refusal is caught on its own, so both texts reach the single report; an uncaught one
  // would skip the rest and be reported as a crash.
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
  // A std::thread that is still joinable when destroyed terminates the process, so it is joined
  // before the checks.
  worker.join();

  EXPECT_EQ(code, 7);
  EXPECT_EQ(journal.entries,
            (std::vector<std::string>{"attach app before windows", "setup with 3 windows",
                                      "handle get", "exit work", "attach none"}));
  EXPECT_EQ(journal.call_window, "panel");
  EXPECT_EQ(journal.call_args, (json{{"key", "k"}}));
  EXPECT_EQ(report["got"], (json{{"value", "kept"}}));
  // RecordingFacility claims to serve every command, so this refusal cannot come from it; the
  // journal's only "handle" entry, for get, shows the call never reached it.
  EXPECT_EQ(report["refused"], not_allowed_text("plugin:store|no_such_command", "panel"));
  EXPECT_EQ(report["unknownModule"], not_allowed_text("plugin:nothing|get", "panel"));
}

// Lives in an io_context and notes when the io_context is destroyed.
class IoLife final : public asio::execution_context::service {
 public:
  // Asio finds a service in a context by the address of this static id.
  static inline asio::execution_context::id id;
  // asio::use_service creates the service on first use through this constructor, and the context
  // owns it from then on.
  explicit IoLife(asio::execution_context& context) : service(context) {}
  ~IoLife() override { alive->store(false); }
  // Shared, so the flag can still be read after the service and its io_context are gone.
  std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

 private:
  void shutdown() override {}
};

// Filled in by TimerFacility and read after teardown. io_alive_then also stays false if no
// application was ever attached, so the test cannot pass without the timer having been set.
struct Teardown {
  std::shared_ptr<std::atomic<bool>> io_alive;
  bool destroyed = false;
  bool io_alive_then = false;
};

// Holds a pending timer of the runtime, as the key-value store's automatic
// save does; it must be destroyed while the timer's io_context still exists.
class TimerFacility final : public Facility {
 public:
  explicit TimerFacility(Teardown& seen) : seen_(seen) {}
  ~TimerFacility() override {
    seen_.destroyed = true;
    // Sampled in the destructor's body, which runs before the member timer_ is destroyed.
    // Destroying the timer cancels its wait through the io_context, so the context has to be alive
    // at this point.
    seen_.io_alive_then = seen_.io_alive && seen_.io_alive->load();
  }
  std::string_view module() const override { return "timer"; }
  void attach(std::shared_ptr<App> app) override {
    // The closing call with null leaves the timer alone, so it is still pending when the facility
    // is destroyed.
    if (!app) return;
    auto& io = app->runtime().io();
    seen_.io_alive = asio::use_service<IoLife>(io).alive;
    // One hour is far beyond the run, so the wait cannot finish by itself first.
    timer_.emplace(io, std::chrono::hours(1));
    timer_->async_wait([](const std::error_code&) {});
  }
  void handle(std::string_view, CommandCall call) override { call.resolver.resolve("null"); }
  bool serves(std::string_view) const override { return true; }

 private:
  Teardown& seen_;
  std::optional<asio::steady_timer> timer_;
};

// Runs a real store and a pending timer to the end, destroys the application and checks from the
// recorded flags that the facilities went before the io_context.
TEST(ShellLifecycle, TheAppIsDestroyedWithItsFacilitiesBeforeItsRuntime) {
  if (!have_display()) GTEST_SKIP() << "no display";
  // The process id keeps test processes running at the same time out of each other's folder.
  const auto root =
      std::filesystem::temp_directory_path() / ("qp-teardown-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  Teardown seen;
  // Weak, because a strong handle in the test would itself keep the application alive and make the
  // expired() check fail.
  std::weak_ptr<App> weak;
  json report;
  auto builder = make_builder();
  builder->register_facility(std::make_unique<TimerFacility>(seen));
  builder->register_facility(facilities::make_store(facilities::StoreFacilityOptions{root}));
  guint guard = 0;
  builder->on_setup([&](AppHandle app) {
    weak = app;
    guard = g_timeout_add_seconds(
        180,  // a hang's; a busy machine starts a web process well within it
        +[](gpointer data) -> gboolean {
          if (auto running = static_cast<std::weak_ptr<App>*>(data)->lock()) {
            running->request_exit(99);
          }
          return G_SOURCE_REMOVE;
        },
        &weak);
  });
  builder->on_invoke([&](CommandCall& call) {
    if (call.name != "report") return false;
    report = std::get<json>(call.payload);
    call.resolver.resolve("null");
    if (auto app = weak.lock()) app->request_exit(0);
    return true;
  });
  // The store's automatic save is still pending when the run ends.
  const auto script = panel_only(R"JS(
    const rid = await q.invoke('plugin:store|load',
                               { path: 'quibblepad.json', options: { autoSave: 3600000 } });
    await q.invoke('plugin:store|set', { rid, key: 'k', value: 1 });
    await q.invoke('report', { rid });
  )JS");
  auto application = builder->build(test_context(page_with_script(script)));
  ASSERT_TRUE(application) << application.error().message;
  EXPECT_EQ((*application)->run(), 0);
  // The source holds the address of the local `weak`, so it must be gone before the test returns.
  g_source_remove(guard);
  // Destroys the application now, so that the checks below see the state after teardown.
  application->reset();

  // panel_only reports a script error under "crashed", so a failing store call still ends the run
  // and shows up here.
  EXPECT_FALSE(report.contains("crashed")) << report.dump();
  EXPECT_TRUE(weak.expired()) << "something still holds the application";
  EXPECT_TRUE(seen.destroyed);
  EXPECT_TRUE(seen.io_alive_then) << "the runtime's io_context went before the facilities";
  std::filesystem::remove_all(root);
}

TEST(ShellLifecycle, TheSystemsRequestToQuitEndsTheLoopWithItsExitWork) {
  if (!have_display()) GTEST_SKIP() << "no display";
  Journal journal;
  auto builder = make_builder();
  builder->register_facility(std::make_unique<RecordingFacility>(journal));
  // SIGTERM's default action would kill the test process, so reaching the checks shows that the
  // shell handles the signal by the time of the setup hook.
  builder->on_setup([](AppHandle) { std::raise(SIGTERM); });
  auto application = builder->build(test_context(page_with_script("")));
  ASSERT_TRUE(application);
  EXPECT_EQ((*application)->run(), 0);
  // Must stop the test here: with fewer than two entries, size() - 2 would wrap round to a huge
  // index.
  ASSERT_GE(journal.entries.size(), 2u);
  EXPECT_EQ(journal.entries[journal.entries.size() - 2], "exit work");
  EXPECT_EQ(journal.entries.back(), "attach none");
}

TEST(ShellLifecycle, WithoutAnXDisplayBuildingFailsSayingWhatIsNeeded) {
  // GTK opens its display once per process; run alone, this test sees none.
  if (gdk_display_get_default() != nullptr) GTEST_SKIP() << "GTK is open in this process";
  const char* display = std::getenv("DISPLAY");
  // Copied, because changing the environment below may invalidate the pointer from getenv.
  const std::string saved = display != nullptr ? display : "";
  const std::string need =
      "cannot open the display: Quibblepad needs an X display (Xwayland on a Wayland desktop)";
  // An unset and an empty DISPLAY must give the same message, while a set one such as :999 is
  // named in it.
  const struct {
    const char* display;
    std::string message;
  } cases[] = {
      {nullptr, need + ", and DISPLAY is not set"},
      {"", need + ", and DISPLAY is not set"},
      {":999", need + ", and the one DISPLAY names (:999) does not answer"},
  };
  // Otherwise a Wayland session could offer GTK another display to open.
  unsetenv("WAYLAND_DISPLAY");
  for (const auto& c : cases) {
    if (c.display != nullptr) {
      setenv("DISPLAY", c.display, 1);
    } else {
      unsetenv("DISPLAY");
    }
    auto application = make_builder()->build(test_context(page_with_script("")));
    ASSERT_FALSE(application) << (c.display ? c.display : "(unset)");
    EXPECT_EQ(application.error().message, c.message);
  }
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
}  // namespace qp::shell::gtk::testing
