/*
 * Tests how the program starts itself at login through a desktop entry file. The first tests cover
 * the text: quoting a path for the Exec key, reading the program back out of such a line, and the
 * whole entry. The fixture tests then send enable, disable and is_enabled to the facility, with
 * the entry folder and the program's path placed in a temporary directory. They write entries by
 * hand as well, since is_enabled has to judge what the file says and not merely that it exists.
 */
#include <gtest/gtest.h>

#include <optional>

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
  // Two layers of escaping add up: a quote in the path first becomes backslash and quote, then the
  // backslash is doubled, which leaves two backslashes before the quote. A backslash in the path
  // becomes two and then four.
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
  // The byte 0xff occurs in no UTF-8 text, so this path cannot be written into an entry and must
  // be refused.
  EXPECT_FALSE(exec_argument("/home/\xff/q")) << "not UTF-8";
  EXPECT_FALSE(exec_argument(std::string("/home/\x01/q"))) << "control character";
}

// exec_program has to undo exec_argument exactly, as is_enabled depends on recognising an entry
// that enable wrote.
TEST(AutostartEntry, TheProgramOfAnExecLineIsWhatTheEntryWrote) {
  for (const std::string path :
       {"/usr/bin/quibblepad", "/opt/Quibble Pad/quibblepad", "/home/a\"b/q", "/home/$HOME/q",
        "/home/`id`/q", "/home/back\\slash/q", "/home/100%/q", "/home/new\nline/q",
        "/home/tab\tand\rreturn/q"}) {
    const auto exec = exec_argument(path);
    ASSERT_TRUE(exec) << path;
    EXPECT_EQ(exec_program(*exec), path) << *exec;
    // Arguments after the closing quote must not become part of the program's path.
    EXPECT_EQ(exec_program(*exec + " --flag %u"), path) << *exec;
  }
  struct Case {
    std::string exec;
    std::optional<std::string> program;
  };
  // Lines that enable would not write itself. Leading spaces are skipped, and a line without a
  // complete first argument gives nullopt instead of an empty path.
  const std::vector<Case> cases = {
      {"/usr/bin/quibblepad --start", "/usr/bin/quibblepad"},
      {"  /usr/bin/quibblepad", "/usr/bin/quibblepad"},
      {R"("/opt/Quibble\sPad/q")", "/opt/Quibble Pad/q"},  // "\s" is a space
      {R"(/opt/Quibble\sPad/q)", "/opt/Quibble"},          // and unquoted it ends the argument
      {R"("/usr/bin/quibblepad)", std::nullopt},           // the quote never closes
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(exec_program(c.exec), c.program) << c.exec;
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
  // A relative path is refused, so no entry is made for it.
  EXPECT_FALSE(autostart_entry("relative/quibblepad"));
}

TEST(AutostartEntry, TheRunningExecutableIsThisProgram) {
  const auto exe = running_executable();
  ASSERT_TRUE(exe) << exe.error();
  // On Linux /proc/self/exe links to the file of the running process, which here is the test
  // binary.
  EXPECT_EQ(*exe, std::filesystem::canonical("/proc/self/exe"));
}

struct AutostartFixture : ::testing::Test {
  // Sends one command as the settings window and returns its answer. It does not wait, so the
  // facility has to answer before handle returns.
  RecordingResolver call(Facility& facility, const std::string& command) {
    RecordingResolver answer;
    facility.handle(command, make_call(app, "settings", "plugin:autostart|" + command,
                                       nlohmann::json::object(), answer));
    EXPECT_TRUE(answer.answered());
    return answer;
  }
  // An executable file at `path`, standing for this program or another copy.
  static std::filesystem::path program_at(const std::filesystem::path& path) {
    test::write_text(path, "#!/bin/sh\n");
    // Mode 0755 makes the file executable, as an installed program would be.
    std::filesystem::permissions(path, std::filesystem::perms(0755));
    return path;
  }
  // Declared before program, whose initializer builds its path from this directory.
  test::TempDir dir;
  std::shared_ptr<FakeApp> app = FakeApp::create();
  std::filesystem::path program = program_at(dir.path() / "bin" / "quibblepad");
};

TEST_F(AutostartFixture, EnableWritesTheEntryAndDisableRemovesIt) {
  const auto folder = dir.path() / "config" / "autostart";
  auto facility = make_autostart(AutostartOptions{folder, program});
  EXPECT_EQ(call(*facility, "is_enabled").json(), false);
  EXPECT_TRUE(call(*facility, "disable").ok()) << "disabling twice is no error";

  EXPECT_TRUE(call(*facility, "enable").ok());
  EXPECT_EQ(call(*facility, "is_enabled").json(), true);
  const auto entry = test::read_text(folder / "quibblepad.desktop");
  // The newlines on both sides make the match cover a whole line, so extra text before or after
  // the value would fail.
  EXPECT_NE(entry.find("\nExec=\"" + program.string() + "\"\n"), std::string::npos) << entry;

  EXPECT_TRUE(call(*facility, "disable").ok());
  EXPECT_FALSE(std::filesystem::exists(folder / "quibblepad.desktop"));
  EXPECT_EQ(call(*facility, "is_enabled").json(), false);
}

TEST_F(AutostartFixture, AnEntrySwitchedOffByTheDesktopReadsDisabled) {
  const auto folder = dir.path() / "autostart";
  auto facility = make_autostart(AutostartOptions{folder, program});
  // The Exec line names this program in each case, which leaves the switches alone to decide the
  // result.
  const std::string exec = "Exec=" + program.string() + "\n";
  // Spaces around the equals sign and a trailing carriage return are tolerated, but a key has to
  // match in full: HiddenThing is not Hidden.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Type=Application\nHidden = true\n", false},
      {"Hidden=true\r\n", false},
      {"X-GNOME-Autostart-enabled=false\n", false},
      {"Hidden=false\nX-GNOME-Autostart-enabled=true\n", true},
      {"HiddenThing=true\n", true},
      // the switches of another group are not the entry's
      {"[Desktop Action stop]\nHidden=true\n", true},
  };
  for (const auto& [contents, enabled] : cases) {
    // The case's text comes after the entry's own group header and Exec line. A case that opens
    // another group therefore puts its keys outside the entry's group.
    test::write_text(folder / "quibblepad.desktop", "[Desktop Entry]\n" + exec + contents);
    EXPECT_EQ(call(*facility, "is_enabled").json(), enabled) << contents;
  }
}

// On only when logging in would start this program through the entry.
TEST_F(AutostartFixture, OnlyAnEntryThatStartsThisProgramReadsOn) {
  const auto folder = dir.path() / "autostart";
  // The link has another path but leads to the same file, so an entry naming it still starts this
  // program.
  const auto link = dir.path() / "links" / "quibblepad";
  std::filesystem::create_directories(link.parent_path());
  std::filesystem::create_symlink(program, link);
  // Same file name and same contents as the program, so only the location can tell the two apart.
  const auto copy = program_at(dir.path() / "other copy" / "quibblepad");
  const auto quoted = [](const std::filesystem::path& path) {
    // Dereferences without a check, so it fits only paths that exec_argument accepts.
    return *exec_argument(path.string());
  };
  struct Case {
    const char* what;
    std::string exec_line;  // empty: no Exec key
    bool on;
  };
  const std::vector<Case> cases = {
      {"this program", "Exec=" + quoted(program), true},
      {"this program, unquoted, with arguments", "Exec=" + program.string() + " --quiet", true},
      {"this program through a link", "Exec=" + quoted(link), true},
      {"a program that is missing", "Exec=" + quoted(dir.path() / "gone" / "quibblepad"), false},
      {"another copy at another path", "Exec=" + quoted(copy), false},
      {"a bare name", "Exec=quibblepad", false},
      {"no Exec key", "", false},
      {"this program, hidden", "Hidden=true\nExec=" + quoted(program), false},
      {"this program, switched off",
       "Exec=" + quoted(program) + "\nX-GNOME-Autostart-enabled=false", false},
      {"this program only in an action", "[Desktop Action run]\nExec=" + quoted(program), false},
  };
  auto facility = make_autostart(AutostartOptions{folder, program});
  for (const auto& c : cases) {
    // Rewrites the file for each case while the facility stays the same, so is_enabled has to read
    // the entry anew on each call. An empty exec_line leaves just a blank line.
    test::write_text(folder / "quibblepad.desktop",
                     "[Desktop Entry]\nType=Application\n" + c.exec_line + "\n");
    EXPECT_EQ(call(*facility, "is_enabled").json(), c.on) << c.what;
  }
}

TEST_F(AutostartFixture, AnEntryReadsOffOnceItsProgramIsRemoved) {
  const auto folder = dir.path() / "autostart";
  // The folder name holds a space, quotes, a dollar sign and a percent sign, so reading on after
  // enable needs the escaping and its reversal to agree.
  const auto named = program_at(dir.path() / "Quibble \"Pad\" $100%" / "quibblepad");
  auto facility = make_autostart(AutostartOptions{folder, named});
  ASSERT_TRUE(call(*facility, "enable").ok());
  EXPECT_EQ(call(*facility, "is_enabled").json(), true);
  std::filesystem::remove(named);
  // The entry file is still there; it reads off because the program it names is gone.
  EXPECT_EQ(call(*facility, "is_enabled").json(), false);
}

TEST_F(AutostartFixture, ANamedPipeInPlaceOfTheEntryIsUnreadableAndNeverWaitedOn) {
  const auto folder = dir.path() / "autostart";
  const auto entry = folder / "quibblepad.desktop";
  // Opening a named pipe for reading normally blocks until a writer appears, so a plain read of
  // the entry could hang the caller.
  qp::testing::make_fifo(entry);
  auto facility = make_autostart(AutostartOptions{folder, program});
  const auto answer =
      qp::testing::without_waiting_on(entry, [&] { return call(*facility, "is_enabled"); });
  EXPECT_FALSE(answer.ok());
  // A rejected call carries its reason as the JSON value, and here it names the path.
  EXPECT_EQ(answer.json(), entry.string() + " is not a regular file");
  // Enabling replaces it with the entry.
  EXPECT_TRUE(call(*facility, "enable").ok());
  EXPECT_EQ(call(*facility, "is_enabled").json(), true);
}

TEST_F(AutostartFixture, DefaultsFollowXdgConfigHomeAndTheRunningExecutable) {
  const auto home = dir.path() / "xdg-config";
  ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  // Made and used while the variable is set, so the result does not depend on which of the two
  // steps reads it.
  auto facility = make_autostart();
  EXPECT_TRUE(call(*facility, "enable").ok());
  ::unsetenv("XDG_CONFIG_HOME");
  const auto entry = test::read_text(home / "autostart" / "quibblepad.desktop");
  // Without options the entry names the running executable, here the test binary, quoted by the
  // same function as the entry.
  const auto exec = exec_argument(std::filesystem::canonical("/proc/self/exe").string());
  ASSERT_TRUE(exec);
  EXPECT_NE(entry.find("\nExec=" + *exec + "\n"), std::string::npos) << entry;
  // A command the facility does not offer is rejected.
  EXPECT_FALSE(call(*facility, "set_args").ok());
}

}  // namespace
}  // namespace qp::shell::facilities
