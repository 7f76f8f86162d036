// A private bus with python-dbusmock's NetworkManager template on it, started
// for one test and stopped with it; `call` drives the mock through gdbus.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/wait_until.hpp"

namespace qp::testing {

struct ProgramRun {
  int status = -1;  // exit status, or -1 when it did not exit on its own
  std::string output;
};

// This process's environment with `extra` entries in front; `pointers()`
// is the array posix_spawn takes, valid while this lives.
class Environment {
 public:
  explicit Environment(std::vector<std::string> extra) : text_(std::move(extra)) {
    for (char** e = environ; *e != nullptr; ++e) text_.emplace_back(*e);
    for (auto& entry : text_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
  }
  char** pointers() { return pointers_.data(); }

 private:
  std::vector<std::string> text_;
  std::vector<char*> pointers_;
};

struct SpawnedReader {
  pid_t pid = 0;  // 0 when the program did not start
  int output = -1;
};

// Starts `argv` with its standard output into a pipe (the read end is
// answered), standard input from /dev/null, and standard error discarded
// when `quiet`.
inline SpawnedReader spawn_reading(const std::vector<std::string>& argv, Environment& env,
                                   bool quiet) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  SpawnedReader spawned;
  if (posix_spawn(&spawned.pid, args[0], &actions, nullptr, args.data(), env.pointers()) != 0) {
    spawned.pid = 0;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  spawned.output = out[0];
  return spawned;
}

// Runs `argv` with `extra_env` added to this process's environment and
// collects its standard output; standard error goes to the test's unless
// `quiet`.
inline ProgramRun run_collecting(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& extra_env = {},
                                 bool quiet = false) {
  Environment env(extra_env);
  const auto spawned = spawn_reading(argv, env, quiet);
  ProgramRun run;
  char buffer[4096];
  for (ssize_t n; (n = read(spawned.output, buffer, sizeof buffer)) > 0;) {
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(spawned.output);
  if (spawned.pid == 0) return run;
  int wait_status = 0;
  waitpid(spawned.pid, &wait_status, 0);
  if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  return run;
}

class NetworkManagerMock {
 public:
  static constexpr const char* kManager = "/org/freedesktop/NetworkManager";
  static constexpr const char* kMock = "org.freedesktop.DBus.Mock";

  NetworkManagerMock() {
    start_bus();
    start_mock();
  }
  ~NetworkManagerMock() {
    stop(mock_pid_);
    stop(bus_pid_);
  }
  NetworkManagerMock(const NetworkManagerMock&) = delete;
  NetworkManagerMock& operator=(const NetworkManagerMock&) = delete;

  const std::string& address() const { return address_; }

  // Stops NetworkManager where it stands (SIGSTOP): its name stays on the
  // bus, and no call to it is answered.
  void freeze() const { kill(mock_pid_, SIGSTOP); }

  // `gdbus call` of `interface.method` on `path`; the arguments in GVariant
  // text. Throws when the call fails, so a broken fixture shows at once.
  std::string call(const std::string& path, const std::string& method,
                   const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{
        "/usr/bin/gdbus", "call", "--address", address_, "--dest", "org.freedesktop.NetworkManager",
        "--object-path",  path,   "--method",  method};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto run = run_collecting(argv);
    if (run.status != 0) throw std::runtime_error("gdbus call failed: " + method);
    return run.output;
  }

  std::string mock(const std::string& method, const std::vector<std::string>& arguments) const {
    return call(kManager, std::string(kMock) + "." + method, arguments);
  }

  // The object path in a one-path answer such as "('/org/…',)".
  static std::string path_in(const std::string& answer) {
    const auto start = answer.find('/');
    const auto end = answer.find('\'', start);
    return answer.substr(start, end - start);
  }

  std::string property(const std::string& path, const std::string& interface,
                       const std::string& name) const {
    return call(path, "org.freedesktop.DBus.Properties.Get", {interface, name});
  }

  // Replaces a method of one mock object with `code` (Python, run by dbusmock).
  void replace_method(const std::string& path, const std::string& interface,
                      const std::string& name, const std::string& in, const std::string& out,
                      const std::string& code) const {
    call(path, std::string(kMock) + ".AddMethod", {interface, name, in, out, code});
  }

 private:
  void start_bus() {
    Environment env({});
    const auto spawned = spawn_reading(
        {"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, env, false);
    bus_pid_ = spawned.pid;
    // The daemon prints its address once it listens.
    char c = 0;
    while (read(spawned.output, &c, 1) == 1 && c != '\n') address_ += c;
    close(spawned.output);
    if (address_.empty()) throw std::runtime_error("dbus-daemon printed no address");
  }

  void start_mock() {
    Environment env({"DBUS_SYSTEM_BUS_ADDRESS=" + address_});
    const char* argv[] = {"/usr/bin/python3", "-m",   "dbusmock", "--template",
                          "networkmanager",   nullptr};
    // Its log of every call goes nowhere; its errors reach the test's output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&mock_pid_, argv[0], &actions, nullptr,
                                    const_cast<char**>(argv), env.pointers());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("dbusmock did not start");
    // Ready once the manager object answers on the bus.
    const bool ready = wait_until([this] {
      auto run = run_collecting({"/usr/bin/gdbus", "introspect", "--address", address_, "--dest",
                                 "org.freedesktop.NetworkManager", "--object-path", kManager},
                                {}, /*quiet=*/true);
      return run.status == 0 &&
             run.output.find("org.freedesktop.NetworkManager") != std::string::npos;
    });
    if (!ready) throw std::runtime_error("the NetworkManager mock did not come up");
  }

  static void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    kill(pid, SIGCONT);  // a frozen one takes the signal once it runs again
    waitpid(pid, nullptr, 0);
  }

  pid_t bus_pid_ = 0;
  pid_t mock_pid_ = 0;
  std::string address_;
};

}  // namespace qp::testing
