/*
 * Checks the default permission table of the shell and the router that enforces it. The first
 * tests pin what the table holds: how many commands each module is granted, which windows may
 * call, and the scopes for web requests and opened links. Another builds a router from the
 * program's modules and compares what they serve with what the table grants. The fixture then
 * fills a router with modules that just record what arrives, so that the last test can tell an
 * answer given by a module from one the router gave itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/permissions.hpp"
#include "shell/double/fake_app.hpp"
#include "shell/double/recording_resolver.hpp"
#include "shell/facilities/facilities.hpp"
#include "shell/invoke_router.hpp"
#include "temp_dir.hpp"

namespace qp::shell {
namespace {

using fake::FakeApp;
using fake::make_call;
using fake::RecordingResolver;

TEST(PermissionTable, HoldsTheResolvedCommandsPerModule) {
  const auto table = config::default_permission_table();
  const std::set<std::string> distinct(table.allowed_commands.begin(),
                                       table.allowed_commands.end());
  // The list and the set built from it must have the same size: a command entered twice in place
  // of another would leave the list at 126 and the set at 125.
  EXPECT_EQ(table.allowed_commands.size(), 126u);
  EXPECT_EQ(distinct.size(), 126u);

  std::map<std::string, int> per_module;
  for (const auto& command : table.allowed_commands) {
    // Both assertions end the test at once, since the module name cut out below means nothing
    // unless the prefix and the bar are there.
    ASSERT_TRUE(command.starts_with("plugin:")) << command;
    const auto bar = command.find('|');
    ASSERT_NE(bar, std::string::npos) << command;
    // The prefix is 7 characters long, so the module runs from index 7 to the bar: in
    // "plugin:store|get" the bar is at 12 and substr(7, 5) gives "store".
    ++per_module[command.substr(7, bar - 7)];
  }
  // These counts add up to the 126 above. Whole maps are compared, so a module that is not listed
  // here fails the test as well.
  const std::map<std::string, int> expected = {
      {"app", 8},       {"event", 4},  {"image", 5},      {"menu", 22},     {"path", 8},
      {"resources", 1}, {"tray", 12},  {"webview", 4},    {"window", 34},   {"store", 14},
      {"http", 5},      {"opener", 2}, {"positioner", 3}, {"autostart", 3}, {"clipboard", 1}};
  EXPECT_EQ(per_module, expected);

  // Counts would not notice one command exchanged for another of the same module, so these are
  // looked up by name.
  for (const char* command :
       {"plugin:store|load", "plugin:store|get", "plugin:store|set", "plugin:store|save",
        "plugin:store|delete", "plugin:event|listen", "plugin:event|emit",
        "plugin:autostart|is_enabled", "plugin:autostart|enable", "plugin:autostart|disable",
        "plugin:http|fetch", "plugin:http|fetch_send", "plugin:http|fetch_read_body",
        "plugin:http|fetch_cancel", "plugin:http|fetch_cancel_body", "plugin:opener|open_url",
        "plugin:window|start_dragging", "plugin:window|internal_toggle_maximize"}) {
    EXPECT_TRUE(distinct.contains(command)) << command;
  }
  // Vectors compare element by element, which pins the order of the labels too.
  EXPECT_EQ(table.windows, (std::vector<std::string>{"panel", "settings", "welcome"}));
  EXPECT_TRUE(table.own_pages_only);
}

TEST(PermissionTable, ScopesNameTheServiceHost) {
  const auto table = config::default_permission_table();
  const std::string host(config::service_host());
  // The host comes from the configuration, so this pins the scheme and the paths and follows a
  // change of host.
  EXPECT_EQ(table.http_scope.allow, (std::vector<std::string>{"https://" + host + "/api/subscribe",
                                                              "https://" + host + "/ingest/*"}));
  EXPECT_TRUE(table.http_scope.deny.empty());
  EXPECT_EQ(table.opener_scope.allow,
            (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE(table.opener_scope.deny.empty());
}

// Every allowed command reaches a handler of the shell's modules as the
// program registers them, unless the table names it as granted with a default
// set but not served; and none it names so is served after all.
TEST(PermissionTable, EveryAllowedCommandIsServedOrNamedAsNotServed) {
  const auto table = config::default_permission_table();
  test::TempDir dir;
  // No handler is given for the program's own commands: the router is only asked what it serves,
  // and no call is routed.
  InvokeRouter router(table, nullptr);
  // The router takes ownership of each module, so they are moved out of the list.
  for (auto& module : facilities::core_modules()) router.add_facility(std::move(module));
  router.add_facility(facilities::make_opener());
  router.add_facility(facilities::make_positioner());
  facilities::StoreFacilityOptions store;
  // This and the other paths handed to the facilities lie in the temporary folder, not where a
  // real run keeps its files.
  store.root = dir.path() / "store";
  router.add_facility(facilities::make_store(store));
  facilities::HttpOptions http;
  http.cookie_file = dir.path() / "cookies";
  router.add_facility(facilities::make_http(http));
  facilities::AutostartOptions autostart;
  autostart.autostart_dir = dir.path() / "autostart";
  autostart.executable = dir.path() / "quibblepad";
  router.add_facility(facilities::make_autostart(autostart));
  router.add_facility(facilities::make_clipboard());

  const auto named = config::granted_not_served();
  const std::set<std::string> not_served(named.begin(), named.end());
  // Mismatches are collected first and compared with an empty list afterwards, so one failing run
  // names all of them.
  std::vector<std::string> unserved_unnamed, named_but_served;
  for (const auto& command : table.allowed_commands) {
    const bool served = router.serves(command);
    if (!served && !not_served.contains(command)) unserved_unnamed.push_back(command);
    if (served && not_served.contains(command)) named_but_served.push_back(command);
  }
  EXPECT_EQ(unserved_unnamed, std::vector<std::string>{}) << "granted, with no handler";
  EXPECT_EQ(named_but_served, std::vector<std::string>{}) << "named as not served, but served";
  // Only allowed commands are named.
  for (const auto& command : named) {
    // The loop above walks the table alone, so a name kept here after its command left the table
    // would go unnoticed without this check.
    EXPECT_NE(std::ranges::find(table.allowed_commands, command), table.allowed_commands.end())
        << command;
  }
}

// A facility that records which of its commands arrived.
class RecordingFacility final : public Facility {
 public:
  // The list is shared with the fixture, which reads it after the router has taken ownership of
  // the recorders.
  RecordingFacility(std::string module, std::shared_ptr<std::vector<std::string>> seen)
      : module_(std::move(module)), seen_(std::move(seen)) {}
  std::string_view module() const override { return module_; }
  void handle(std::string_view command, CommandCall call) override {
    // The command arrives without its module and prefix. For "plugin:store|get" the entry is
    // "store|get", and the test puts "plugin:" back before it compares.
    seen_->push_back(module_ + "|" + std::string(command));
    // The answer is JSON text, hence the inner quotes; parsed, it is the string handled.
    call.resolver.resolve("\"handled\"");
  }
  // Claiming every command means that a refusal seen in these tests comes from the router.
  bool serves(std::string_view) const override { return true; }

 private:
  std::string module_;
  std::shared_ptr<std::vector<std::string>> seen_;
};

// A router over the real table with recorders for five modules. The table also grants commands of
// menu and tray, which have no recorder here, so calls to them show what happens to a granted
// command nobody serves.
struct RouterFixture : ::testing::Test {
  void SetUp() override {
    // Plays the program's own commands. Returning false says the name is not known, and the router
    // then answers with the not-found text.
    router = std::make_unique<InvokeRouter>(table, [this](CommandCall& call) {
      if (call.name != "get_volume") return false;
      app_commands.push_back(call.webview->window_label);
      call.resolver.resolve("50");
      return true;
    });
    for (const char* module : {"store", "event", "window", "http", "clipboard"}) {
      router->add_facility(std::make_unique<RecordingFacility>(module, seen));
    }
  }
  RecordingResolver route(const std::string& label, const std::string& name, bool own = true) {
    RecordingResolver answer;
    router->route(make_call(app, label, name, nlohmann::json::object(), answer), own);
    return answer;
  }

  config::PermissionTable table = config::default_permission_table();
  std::shared_ptr<FakeApp> app = FakeApp::create();
  std::shared_ptr<std::vector<std::string>> seen = std::make_shared<std::vector<std::string>>();
  // Not cleared between rows, so at the end it lists the window of each call that got as far as
  // the program.
  std::vector<std::string> app_commands;
  // Declared last and so destroyed first, because its callback and recorders use the members
  // above.
  std::unique_ptr<InvokeRouter> router;
};

struct RouteCase {
  std::string label;
  std::string command;
  bool own_page;
  std::string expected;  // "handled", or the rejection text
};

// Rows differ in one respect from a call that would succeed, and the expected text picks the
// checks: answered by a module, answered by the program, or refused.
TEST_F(RouterFixture, ChecksWindowCommandAndOrigin) {
  const std::vector<RouteCase> cases = {
      {"panel", "plugin:store|get", true, "handled"},
      {"settings", "plugin:store|set", true, "handled"},
      {"welcome", "plugin:event|emit", true, "handled"},
      {"settings", "plugin:window|start_dragging", true, "handled"},
      {"welcome", "plugin:http|fetch", true, "handled"},
      {"welcome", "plugin:clipboard|write_text", true, "handled"},
      // another window label: refused before any module runs
      {"other", "plugin:store|get", true, not_allowed_text("plugin:store|get", "other")},
      {"Panel", "plugin:store|get", true, not_allowed_text("plugin:store|get", "Panel")},
      {"", "plugin:event|emit", true, not_allowed_text("plugin:event|emit", "")},
      // commands outside the table
      {"panel", "plugin:store|drop_everything", true,
       not_allowed_text("plugin:store|drop_everything", "panel")},
      {"panel", "plugin:shell|execute", true, not_allowed_text("plugin:shell|execute", "panel")},
      {"panel", "plugin:Store|get", true, not_allowed_text("plugin:Store|get", "panel")},
      {"panel", "plugin:store|get ", true, not_allowed_text("plugin:store|get ", "panel")},
      {"panel", "plugin:window|set_position", true,
       not_allowed_text("plugin:window|set_position", "panel")},
      // the clipboard is written, never read
      {"welcome", "plugin:clipboard|read_text", true,
       not_allowed_text("plugin:clipboard|read_text", "welcome")},
      {"panel", "plugin:clipboard|clear", true,
       not_allowed_text("plugin:clipboard|clear", "panel")},
      // allowed, but no module of this shell answers it
      {"panel", "plugin:menu|new", true, unsupported_text("plugin:menu|new")},
      {"welcome", "plugin:tray|set_title", true, unsupported_text("plugin:tray|set_title")},
      // a page that is not one of the program's own
      {"panel", "plugin:store|get", false, std::string(kForeignOriginText)},
      {"settings", "get_volume", false, std::string(kForeignOriginText)},
      // the program's own commands bypass the table, in any window
      {"panel", "get_volume", true, "50"},
      {"later-window", "get_volume", true, "50"},
      {"panel", "no_such_command", true, not_found_text("no_such_command")},
  };
  for (const auto& c : cases) {
    // Cleared for each row, so that its length tells what this one call did.
    seen->clear();
    const auto answer = route(c.label, c.command, c.own_page);
    // A refusal is an answer too. Nothing waits here: router and recorders must have answered by
    // the time route() returns.
    ASSERT_TRUE(answer.answered()) << c.label << " " << c.command;
    if (c.expected == "handled") {
      EXPECT_TRUE(answer.ok()) << c.command;
      EXPECT_EQ(answer.json(), "handled") << c.command;
      ASSERT_EQ(seen->size(), 1u) << c.command;
      EXPECT_EQ("plugin:" + seen->front(), c.command);
    } else if (c.expected == "50") {
      EXPECT_TRUE(answer.ok()) << c.label;
      EXPECT_EQ(answer.text(), "50");
      EXPECT_TRUE(seen->empty());
    } else {
      EXPECT_FALSE(answer.ok()) << c.label << " " << c.command;
      EXPECT_EQ(answer.json(), c.expected) << c.label << " " << c.command;
      EXPECT_TRUE(seen->empty()) << "a refused call reached a module: " << c.command;
    }
  }
  // The get_volume call from a foreign page in "settings" is absent: it was refused before it
  // reached the program.
  EXPECT_EQ(app_commands, (std::vector<std::string>{"panel", "later-window"}));
}

}  // namespace
}  // namespace qp::shell
