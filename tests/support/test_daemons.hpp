// Real system services started by a test, private to it: a PulseAudio server
// with a null sink in a runtime folder of its own, and a D-Bus daemon with
// python-dbusmock's logind on it. Each stops its processes and removes its
// folder when it goes; readiness is waited for by polling a condition.
//
//   TestSoundServer sound;          // sound.address() for libpulse
//   sound.pactl("get-sink-volume @DEFAULT_SINK@")
//   TestLogind logind;              // logind.address() of its bus
//   logind.session_calls()          // the calls the session object received
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "facilities/temp_dir.hpp"
#include "support/wait_until.hpp"

extern char** environ;

namespace qp::testing {

struct ShellRun {
  int status = -1;
  std::string output;  // standard output, untrimmed
};

// Runs a shell command line made by the test (fixed texts and its own paths).
inline ShellRun shell_run(const std::string& command) {
  ShellRun run;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A file's path in a folder of the test.
inline std::string in_folder(const test::TempDir& folder, const char* name) {
  return (folder.path() / name).string();
}

// A child process with extra environment variables (after the test's own, or
// alone), its output in `log`; ended with SIGTERM (SIGKILL when it does not
// go) and reaped on destruction.
class Daemon {
 public:
  enum class Environment { kInherited, kOnlyGiven };

  Daemon(std::vector<std::string> argv, const std::vector<std::string>& extra_env,
         const std::string& log, Environment base = Environment::kInherited) {
    std::vector<std::string> env;
    if (base == Environment::kInherited) {
      for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
    }
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int failed = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("could not start " + argv[0]);
  }
  ~Daemon() { stop(); }
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;

  bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

  // Stops the process where it stands (SIGSTOP) until it is ended.
  void freeze() const {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::kill(pid_, SIGCONT);  // a frozen one takes the signal once it runs again
    const pid_t pid = pid_;
    if (!wait_until([pid] { return waitpid(pid, nullptr, WNOHANG) != 0; },
                    std::chrono::seconds(5))) {
      ::kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// A Unix socket in a folder of its own that takes connections and never
// answers them: a service that has stopped answering.
class SilentListener {
 public:
  SilentListener() : path_(in_folder(folder_, "socket")) {
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (listener_ < 0 || path_.size() >= sizeof address.sun_path) {
      throw std::runtime_error("no socket");
    }
    path_.copy(address.sun_path, path_.size());
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 4) != 0) {
      throw std::runtime_error("the silent socket does not listen");
    }
  }
  ~SilentListener() { close(listener_); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  const std::string& path() const { return path_; }

 private:
  test::TempDir folder_;
  std::string path_;
  int listener_ = -1;
};

// PulseAudio with one null sink "qp_test_sink" as the default, reached only
// through the socket in its own folder (anonymous access, no cookie).
class TestSoundServer {
 public:
  TestSoundServer() {
    const std::string socket = in_folder(folder_, "native");
    address_ = "unix:" + socket;
    std::ofstream script(in_folder(folder_, "server.pa"));
    script << "load-module module-null-sink sink_name=qp_test_sink\n"
           << "load-module module-native-protocol-unix socket=" << socket << " auth-anonymous=1\n"
           << "set-default-sink qp_test_sink\n";
    script.close();
    const std::string home = folder_.path().string();
    // -n: none of the machine's own configuration; as root the daemon warns
    // but runs as this user's server, which is what the test wants. Nothing
    // of the test's environment: on a session bus the server would claim the
    // session's sound-server name, and a second one would refuse to start.
    daemon_ = std::make_unique<Daemon>(
        std::vector<std::string>{"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "-F",
                                 in_folder(folder_, "server.pa"), "--use-pid-file=no",
                                 "--disable-shm=yes", "--log-target=stderr"},
        std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + home, "XDG_RUNTIME_DIR=" + home,
                                 "PULSE_RUNTIME_PATH=" + in_folder(folder_, "runtime"),
                                 "PULSE_STATE_PATH=" + in_folder(folder_, "state")},
        in_folder(folder_, "server.log"), Daemon::Environment::kOnlyGiven);
    if (!wait_until([this] { return pactl("info").status == 0; })) {
      throw std::runtime_error("the test sound server did not come up");
    }
  }

  const std::string& address() const { return address_; }
  std::string log() const {
    std::ifstream in(in_folder(folder_, "server.log"));
    return {std::istreambuf_iterator<char>(in), {}};
  }
  ShellRun pactl(const std::string& arguments) const {
    return shell_run("PULSE_SERVER='" + address_ + "' pactl " + arguments);
  }
  // Ends the server; the address then leads nowhere.
  void stop() { daemon_.reset(); }

 private:
  test::TempDir folder_;
  std::string address_;
  std::unique_ptr<Daemon> daemon_;
};

// A private bus with python-dbusmock's logind template on it, a session
// object at /org/freedesktop/login1/session/auto (the caller's own session)
// and SetBrightness on that session, which the mock records.
class TestLogind {
 public:
  TestLogind() {
    address_ = "unix:path=" + (in_folder(folder_, "bus"));
    bus_ =
        std::make_unique<Daemon>(std::vector<std::string>{"dbus-daemon", "--session", "--nofork",
                                                          "--nopidfile", "--address=" + address_},
                                 std::vector<std::string>{}, in_folder(folder_, "bus.log"));
    if (!wait_until([this] {
          return gdbus("org.freedesktop.DBus", "/org/freedesktop/DBus",
                       "org.freedesktop.DBus.GetId", "")
                     .status == 0;
        })) {
      throw std::runtime_error("the test bus did not come up");
    }
    // The template sits on the system bus: the mock's system bus is this one.
    mock_ = std::make_unique<Daemon>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "--template", "logind"},
        std::vector<std::string>{"DBUS_SYSTEM_BUS_ADDRESS=" + address_},
        in_folder(folder_, "mock.log"));
    if (!wait_until([this] {
          return gdbus(kLogind, "/org/freedesktop/login1", "org.freedesktop.DBus.Peer.Ping", "")
                     .status == 0;
        })) {
      throw std::runtime_error("the logind mock did not come up");
    }
    mock_call("/org/freedesktop/login1", "AddSession",
              "'auto' 'seat0' " + std::to_string(getuid()) + " 'tester' true");
    // Records the call in the mock's call log and does nothing else.
    mock_call(kSession, "AddMethod",
              "'org.freedesktop.login1.Session' 'SetBrightness' 'ssu' '' ''");
  }

  const std::string& address() const { return address_; }
  // logind stops answering; its name stays on the bus.
  void freeze() const { mock_->freeze(); }
  // GetCalls of the session object in gdbus's text form.
  std::string session_calls() const {
    return gdbus(kLogind, kSession, "org.freedesktop.DBus.Mock.GetCalls", "").output;
  }
  // The call log, or a method that answers with a D-Bus error instead.
  void fail_set_brightness() const {
    mock_call(kSession, "AddMethod",
              "'org.freedesktop.login1.Session' 'SetBrightness' 'ssu' '' "
              "'raise dbus.exceptions.DBusException(\"Not allowed\", "
              "name=\"org.freedesktop.DBus.Error.AccessDenied\")'");
  }

  static constexpr const char* kLogind = "org.freedesktop.login1";
  static constexpr const char* kSession = "/org/freedesktop/login1/session/auto";

 private:
  ShellRun gdbus(const std::string& dest, const std::string& path, const std::string& method,
                 const std::string& arguments) const {
    return shell_run("gdbus call --address '" + address_ + "' --dest " + dest + " --object-path " +
                     path + " --method " + method + " " + arguments);
  }
  void mock_call(const std::string& path, const std::string& method,
                 const std::string& arguments) const {
    const auto run = gdbus(kLogind, path, "org.freedesktop.DBus.Mock." + method, arguments);
    if (run.status != 0) throw std::runtime_error("mock call " + method + " failed");
  }

  test::TempDir folder_;
  std::string address_;
  std::unique_ptr<Daemon> bus_;
  std::unique_ptr<Daemon> mock_;
};

}  // namespace qp::testing
