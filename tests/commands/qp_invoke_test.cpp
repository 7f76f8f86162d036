// The qp-invoke harness as a user runs it: what it prints and its exit status.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/app_context.hpp"
#include "support/scoped_env.hpp"
#include "support/test_daemons.hpp"

// Runs the built qp-invoke program as a child process and checks its standard output and exit
// status. run_qp_invoke does the spawning and returns an Outcome that the tests compare. The child
// inherits this process's environment through environ, so a ScopedEnv made before a run decides
// which sound server or bus the child looks for, and it must stay alive until the run returns. The
// last test starts a sound server of its own and checks the program's answers against it.
extern char** environ;

namespace {

struct Outcome {
  std::string out;
  int status = -1;  // the exit status; -1 when it did not exit by itself
};

Outcome run_qp_invoke(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv_text = {QP_INVOKE};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into argv_text, so that list must be complete by now: adding to it later
  // could move the strings. The closing null marks the end of the arguments for posix_spawn.
  for (auto& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output goes into the pipe. Standard error stays where it was, so messages
  // written there do not appear in Outcome::out.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  Outcome run;
  char buffer[4096];
  // Reading ends only when no write end is open, which is why the parent closed its own first. The
  // output is drained before waitpid because a child that filled the pipe would block and never
  // exit.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    run.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  // Without a child there is nothing to wait for, and the status stays -1.
  if (spawned != 0) return run;
  int status = 0;
  // A child ended by a signal has no exit status, so it also keeps -1 and cannot be mistaken for a
  // normal result.
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

TEST(QpInvoke, PrintsTheAnswerAndExitsWithItsStatus) {
  struct Case {
    std::vector<std::string> arguments;
    std::string out_starts_with;
    int status;
  };
  // No sound server and no system bus: libpulse goes where PULSE_SERVER
  // points, GDBus where DBUS_SYSTEM_BUS_ADDRESS does.
  const qp::testing::ScopedEnv no_sound_server("PULSE_SERVER", "unix:/nonexistent/qp-pulse/native");
  const qp::testing::ScopedEnv no_system_bus("DBUS_SYSTEM_BUS_ADDRESS",
                                             "unix:path=/nonexistent/qp-bus");
  const std::vector<Case> cases = {
      {{"capabilities"}, R"(resolve {"volume":"simulated",)", 0},
      {{"get_memory"}, R"(resolve {"used":)", 0},
      {{"set_volume", R"({"value":50.5})"},
       "reject \"invalid args `value` for command `set_volume`",
       1},
      {{"get_volume"}, R"(reject {"kind":"platform",)", 1},
      {{"get_wifi"}, R"(reject {"kind":"platform","message":"NetworkManager: )", 1},
      {{"GET_VOLUME"}, "refused: unknown command GET_VOLUME; see qp-invoke --help\n", 3},
      {{"get_volume "}, "refused: unknown command get_volume ; see qp-invoke --help\n", 3},
      {{}, "", 2},
      {{"set_volume", "{not json"}, "", 2},
      {{"capabilities", "{}", "extra"}, "", 2},
      {{"--version", "extra"}, "", 2},
  };
  for (const auto& c : cases) {
    // Calling front() on an empty vector is undefined, so the row without arguments gets a label
    // of its own.
    const std::string shown = c.arguments.empty() ? "(nothing)" : c.arguments.front();
    const Outcome run = run_qp_invoke(c.arguments);
    EXPECT_EQ(run.status, c.status) << shown << ": " << run.out;
    EXPECT_TRUE(run.out.starts_with(c.out_starts_with)) << shown << ": " << run.out;
    // Any output starts with an empty string, so the check above proves nothing for these rows.
    // This one makes sure that standard output stayed empty.
    if (c.status != 0 && c.out_starts_with.empty()) {
      EXPECT_EQ(run.out, "") << shown;
    }
    // A resolve or reject answer must be exactly one line, so that a caller can read it as one.
    if (c.status <= 1) {
      EXPECT_EQ(std::ranges::count(run.out, '\n'), 1) << shown << ": " << run.out;
    }
  }
}

TEST(QpInvoke, HelpListsEveryCommandWithItsArguments) {
  // command -> the argument keys its line must name
  const std::map<std::string, std::vector<std::string>> expected = {
      {"get_volume", {}},
      {"set_volume", {"\"value\""}},
      {"get_muted", {}},
      {"set_muted", {"\"muted\""}},
      {"get_brightness", {}},
      {"set_brightness", {"\"value\""}},
      {"get_wifi", {}},
      {"set_wifi", {"\"enabled\""}},
      {"get_network", {}},
      {"scan_networks", {}},
      {"join_network", {"\"ssid\"", "\"password\""}},
      {"get_memory", {}},
      {"list_apps", {}},
      {"force_quit", {"\"pid\"", "\"kind\"", "\"bundleId\"", "\"startedAt\""}},
      {"capabilities", {}},
      {"open_panel", {}},
      {"hide_panel", {}},
      {"fit_panel", {"\"width\"", "\"height\""}},
      {"open_settings", {}},
      {"show_welcome", {}},
      {"close_welcome", {}},
      {"share_link", {"\"url\"", "\"x\"", "\"y\"", "\"width\"", "\"height\""}},
  };
  const Outcome run = run_qp_invoke({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Exit status: 0 resolve, 1 reject, 2 no command named, arguments\n"
                         "that are not JSON, or more than one JSON argument,\n"
                         "3 refused"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(run.out.starts_with("usage: qp-invoke NAME [JSON], or qp-invoke --version\n"))
      << run.out;
  std::map<std::string, std::string> listed;  // name -> its line
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  ")) continue;
    // Takes the word after the two-space indent. If no space follows, find gives npos, and npos -
    // 2 is still long enough for substr to run to the end of the line.
    const std::string name = line.substr(2, line.find(' ', 2) - 2);
    EXPECT_TRUE(listed.emplace(name, line).second) << "listed twice: " << name;
  }
  // The map holds 22 names and each is looked up below, so an equal count rules out extra
  // commands. A new command needs both the number and the map changed.
  EXPECT_EQ(listed.size(), 22u) << run.out;
  for (const auto& [name, keys] : expected) {
    const auto line = listed.find(name);
    ASSERT_NE(line, listed.end()) << name << " is missing from:\n" << run.out;
    // The keys carry their quotes, so "x" cannot match a letter inside some other word.
    for (const auto& key : keys) {
      EXPECT_NE(line->second.find(key), std::string::npos) << line->second << " lacks " << key;
    }
    if (keys.empty()) {
      EXPECT_EQ(line->second, "  " + name) << "a command without arguments";
    }
  }
}

TEST(QpInvoke, PrintsTheProgramsVersion) {
  const Outcome run = run_qp_invoke({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "qp-invoke " + std::string(qp::config::kVersionText) + "\n");
}

// The harness against a real sound server: what set_volume and set_muted
// answer is what the server then holds, and the capabilities say "native".
TEST(QpInvoke, DrivesTheSoundServerOfTheSession) {
  // The server comes first because the variable needs its address; being destroyed in reverse
  // order, the variable goes before the server.
  const qp::testing::TestSoundServer server;
  const qp::testing::ScopedEnv to_server("PULSE_SERVER", server.address().c_str());
  // Each run is a new process, so the 42 read back below must have been kept by the server, not by
  // the harness.
  EXPECT_EQ(run_qp_invoke({"set_volume", R"({"value":42})"}).out, "resolve null\n");
  // pactl asks the server directly, which confirms the change without relying on qp-invoke's own
  // get_volume.
  EXPECT_NE(server.pactl("get-sink-volume @DEFAULT_SINK@").output.find("/  42% /"),
            std::string::npos);
  EXPECT_EQ(run_qp_invoke({"get_volume"}).out, "resolve 42\n");
  EXPECT_EQ(run_qp_invoke({"set_muted", R"({"muted":true})"}).out, "resolve null\n");
  EXPECT_EQ(server.pactl("get-sink-mute @DEFAULT_SINK@").output, "Mute: yes\n");
  EXPECT_EQ(run_qp_invoke({"get_muted"}).out, "resolve true\n");
  EXPECT_TRUE(run_qp_invoke({"capabilities"})
                  .out.starts_with(R"(resolve {"volume":"native","mute":"native",)"));
}

}  // namespace
