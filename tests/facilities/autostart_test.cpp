#include <gtest/gtest.h>

#include "shell/double/fake_app.hpp"
#include "shell/double/recording_resolver.hpp"
#include "shell/facilities/autostart_entry.hpp"
#include "shell/facilities/facilities.hpp"
#include "support/fifo_watchdog.hpp"
#include "temp_dir.hpp"

namespace qp::shell::facilities {
namespace {

using fake::FakeApp;
using fake::make_call;
using fake::RecordingResolver;

TEST(AutostartEntry, QuotesTheExecPathByTheDesktopEntryRules) {
  struct Case {
    std::string path;
    std::string exec;
  };
  const std::vector<Case> cases = {
      {"/usr/bin/quibblepad", R"("/usr/bin/quibblepad")"},
      {"/opt/Quibble Pad/quibblepad", R"("/opt/Quibble Pad/quibblepad")"},
      // inside the quotes '"', '`', '$' and '\' take a backslash, and the
      // string-value escaping then doubles every backslash
      {"/home/a\"b/q", R"("/home/a\\"b/q")"},
      {"/home/$HOME/q", R"("/home/\\$HOME/q")"},
      {"/home/`id`/q", R"("/home/\\`id\\`/q")"},
      {"/home/back\\slash/q", R"("/home/back\\\\slash/q")"},
      // '%' would start a field code
      {"/home/100%/q", R"("/home/100%%/q")"},
      {"/home/new\nline/q", R"("/home/new\nline/q")"},
      {"/home/semi;colon&amp/q", R"("/home/semi;colon&amp/q")"},
      {"/home/caf\xc3\xa9/q", "\"/home/caf\xc3\xa9/q\""},
  };
  for (const auto& c : cases) {
    const auto exec = exec_argument(c.path);
    ASSERT_TRUE(exec) << c.path << ": " << exec.error();
    EXPECT_EQ(*exec, c.exec) << c.path;
  }
  EXPECT_FALSE(exec_argument("/home/\xff/q")) << "not UTF-8";
  EXPECT_FALSE(exec_argument(std::string("/home/\x01/q"))) << "control character";
}

TEST(AutostartEntry, StartsTheExecutableWithNoArguments) {
  const auto entry = autostart_entry("/opt/Quibble Pad/quibblepad");
  ASSERT_TRUE(entry) << entry.error();
  EXPECT_EQ(*entry,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=Quibblepad\n"
            "Comment=Starts Quibblepad when you log in\n"
            "Exec=\"/opt/Quibble Pad/quibblepad\"\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_FALSE(autostart_entry("relative/quibblepad"));
}

TEST(AutostartEntry, TheRunningExecutableIsThisProgram) {
  const auto exe = running_executable();
  ASSERT_TRUE(exe) << exe.error();
  EXPECT_EQ(*exe, std::filesystem::canonical("/proc/self/exe"));
}

struct AutostartFixture : ::testing::Test {
  RecordingResolver call(Facility& facility, const std::string& command) {
    RecordingResolver answer;
    facility.handle(command, make_call(app, "settings", "plugin:autostart|" + command,
                                       nlohmann::json::object(), answer));
    EXPECT_TRUE(answer.answered());
    return answer;
  }
  test::TempDir dir;
  std::shared_ptr<FakeApp> app = FakeApp::create();
};

TEST_F(AutostartFixture, EnableWritesTheEntryAndDisableRemovesIt) {
  const auto folder = dir.path() / "config" / "autostart";
  auto facility = make_autostart(AutostartOptions{folder, "/usr/local/bin/quibblepad"});
  EXPECT_EQ(call(*facility, "is_enabled").json(), false);
  EXPECT_TRUE(call(*facility, "disable").ok()) << "disabling twice is no error";

  EXPECT_TRUE(call(*facility, "enable").ok());
  EXPECT_EQ(call(*facility, "is_enabled").json(), true);
  const auto entry = test::read_text(folder / "quibblepad.desktop");
  EXPECT_NE(entry.find("\nExec=\"/usr/local/bin/quibblepad\"\n"), std::string::npos) << entry;

  EXPECT_TRUE(call(*facility, "disable").ok());
  EXPECT_FALSE(std::filesystem::exists(folder / "quibblepad.desktop"));
  EXPECT_EQ(call(*facility, "is_enabled").json(), false);
}

TEST_F(AutostartFixture, AnEntrySwitchedOffByTheDesktopReadsDisabled) {
  const auto folder = dir.path() / "autostart";
  auto facility = make_autostart(AutostartOptions{folder, "/usr/bin/quibblepad"});
  const std::vector<std::pair<std::string, bool>> cases = {
      {"[Desktop Entry]\nType=Application\nHidden = true\n", false},
      {"[Desktop Entry]\nHidden=true\r\n", false},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nHidden=false\nX-GNOME-Autostart-enabled=true\n", true},
      {"[Desktop Entry]\nHiddenThing=true\n", true},
  };
  for (const auto& [contents, enabled] : cases) {
    test::write_text(folder / "quibblepad.desktop", contents);
    EXPECT_EQ(call(*facility, "is_enabled").json(), enabled) << contents;
  }
}

TEST_F(AutostartFixture, ANamedPipeInPlaceOfTheEntryIsUnreadableAndNeverWaitedOn) {
  const auto folder = dir.path() / "autostart";
  const auto entry = folder / "quibblepad.desktop";
  qp::testing::make_fifo(entry);
  auto facility = make_autostart(AutostartOptions{folder, "/usr/bin/quibblepad"});
  const auto answer =
      qp::testing::without_waiting_on(entry, [&] { return call(*facility, "is_enabled"); });
  EXPECT_FALSE(answer.ok());
  EXPECT_EQ(answer.json(), entry.string() + " is not a regular file");
  // Enabling replaces it with the entry.
  EXPECT_TRUE(call(*facility, "enable").ok());
  EXPECT_EQ(call(*facility, "is_enabled").json(), true);
}

TEST_F(AutostartFixture, DefaultsFollowXdgConfigHomeAndTheRunningExecutable) {
  const auto home = dir.path() / "xdg-config";
  ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  auto facility = make_autostart();
  EXPECT_TRUE(call(*facility, "enable").ok());
  ::unsetenv("XDG_CONFIG_HOME");
  const auto entry = test::read_text(home / "autostart" / "quibblepad.desktop");
  const auto exec = exec_argument(std::filesystem::canonical("/proc/self/exe").string());
  ASSERT_TRUE(exec);
  EXPECT_NE(entry.find("\nExec=" + *exec + "\n"), std::string::npos) << entry;
  EXPECT_FALSE(call(*facility, "set_args").ok());
}

}  // namespace
}  // namespace qp::shell::facilities
