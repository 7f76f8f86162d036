// The running-apps list and force quit on a real virtual desktop: an Xvfb
// display with openbox, both started here, and windowed test programs run
// from a temporary folder, each with its desktop entry in a test data folder.
// Only processes this test started are ever signalled.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "commands/force_quit.hpp"
#include "commands/process_tree.hpp"
#include "commands/running_apps.hpp"
#include "doubles/fake_location.hpp"
#include "doubles/fake_sharing.hpp"
#include "doubles/fake_wifi.hpp"
#include "doubles/forwarding_processes.hpp"
#include "platform/linux/linux_workspace.hpp"
#include "platform/linux/stand_ins.hpp"

// Last: Xlib defines macros (None, Status) that clash with the names above.
#include <X11/Xlib.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

auto& real_processes() { return qp::platform::linux_stand_in::process_info(); }

std::string exe_of(pid_t pid) {
  std::error_code error;
  auto target = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  return error ? "" : target.string();
}

bool gone_or_zombie(pid_t pid) { return !real_processes().bsd_info(pid); }

// Polls `condition` until it holds or ten seconds have passed.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// This machine's processes, but only those whose executable lies in the
// test's folder are listed: the list is not crowded out by the machine's own.
class ProcessesOfFolder final : public qp::doubles::ForwardingProcesses {
 public:
  explicit ProcessesOfFolder(fs::path folder)
      : ForwardingProcesses(real_processes()), folder_(std::move(folder)) {}
  int list_all_pids(std::span<std::int32_t> buffer) override {
    std::vector<std::int32_t> all(4096);
    const int count = real_.list_all_pids(all);
    std::vector<std::int32_t> mine;
    for (int i = 0; i < count && i < static_cast<int>(all.size()); ++i) {
      if (exe_of(all[i]).starts_with(folder_.string() + "/")) mine.push_back(all[i]);
    }
    if (buffer.empty()) return static_cast<int>(mine.size());
    const std::size_t n = std::min(buffer.size(), mine.size());
    std::copy_n(mine.begin(), n, buffer.begin());
    return static_cast<int>(n);
  }

 private:
  fs::path folder_;
};

class VirtualDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int display_pipe[2];
    ASSERT_EQ(pipe(display_pipe), 0);
    xvfb_ = fork();
    if (xvfb_ == 0) {
      close(display_pipe[0]);
      const std::string fd = std::to_string(display_pipe[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
             "640x480x24", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(display_pipe[1]);
    std::string number;
    char c;
    while (read(display_pipe[0], &c, 1) == 1 && c != '\n') number += c;
    close(display_pipe[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb chose no display";
    display_name_ = ":" + number;
    setenv("DISPLAY", display_name_.c_str(), 1);

    openbox_ = fork();
    if (openbox_ == 0) {
      const int quiet = ::open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
      execlp("openbox", "openbox", static_cast<char*>(nullptr));
      _exit(127);
    }
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Openbox writes the client list once it manages windows: a window mapped
    // before then may go unmanaged.
    const Atom check = XInternAtom(display, "_NET_CLIENT_LIST", False);
    ASSERT_TRUE(eventually([&] {
      int count = 0;
      Atom* atoms = XListProperties(display, DefaultRootWindow(display), &count);
      bool found = false;
      for (int i = 0; i < count; ++i) found = found || atoms[i] == check;
      if (atoms != nullptr) XFree(atoms);
      return found;
    })) << "openbox did not take the display";
    ASSERT_TRUE(window_manager_maps_windows(display)) << "openbox maps no windows";
    XCloseDisplay(display);
  }

  // Openbox may drop a map request that arrives while it is still starting:
  // a probe window is mapped, asked again when no answer came, until the
  // window manager has mapped it.
  static bool window_manager_maps_windows(Display* display) {
    const Window probe =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(display, probe, StructureNotifyMask);
    bool mapped = false;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!mapped && std::chrono::steady_clock::now() < deadline) {
      XMapWindow(display, probe);
      XFlush(display);
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      const auto asked = std::chrono::steady_clock::now();
      while (!mapped && std::chrono::steady_clock::now() - asked < 200ms) {
        if (XPending(display) == 0) {
          poll(&connection, 1, 20);
          continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        mapped = event.type == MapNotify && event.xmap.window == probe;
      }
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    return mapped;
  }

  static void TearDownTestSuite() {
    for (pid_t pid : {openbox_, xvfb_}) {
      if (pid > 0) {
        ::kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
    unsetenv("DISPLAY");
  }

  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("qp-desktop-apps-" + std::to_string(getpid()));
    fs::create_directories(folder_ / "data/applications");
    helper_ = folder_ / "helper";
    fs::copy_file("/bin/sleep", helper_, fs::copy_options::overwrite_existing);
  }

  void TearDown() override {
    for (pid_t pid : made_) {
      if (exe_of(pid).starts_with(folder_.string() + "/")) ::kill(pid, SIGKILL);
    }
    fs::remove_all(folder_);
  }

  void desktop_entry(const std::string& file, const std::string& lines) {
    std::ofstream(folder_ / "data/applications" / file) << "[Desktop Entry]\nType=Application\n"
                                                        << lines;
  }

  // A copy of the test client named `program`, started detached (its parent
  // exits, so it is no descendant of this test). Its pid and its helper's.
  struct Started {
    pid_t pid = -1;
    pid_t helper = 0;
  };
  Started start_client(const std::string& program, std::vector<std::string> args) {
    const fs::path copy = folder_ / program;
    fs::copy_file(QP_X11_TEST_CLIENT, copy, fs::copy_options::overwrite_existing);
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    pid_t middle = fork();
    if (middle == 0) {
      setsid();
      pid_t client = fork();
      if (client == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(copy.c_str(), argv.data());
        _exit(127);
      }
      (void)!write(out[1], &client, sizeof client);
      _exit(0);
    }
    close(out[1]);
    Started started;
    EXPECT_EQ(read(out[0], &started.pid, sizeof started.pid),
              static_cast<ssize_t>(sizeof started.pid));
    waitpid(middle, nullptr, 0);
    made_.push_back(started.pid);
    // "ready <helper pid>" once the window is mapped.
    FILE* lines = fdopen(out[0], "r");
    int helper = 0;
    EXPECT_EQ(std::fscanf(lines, "ready %d", &helper), 1) << program;
    std::fclose(lines);
    started.helper = helper;
    if (helper > 0) made_.push_back(helper);
    return started;
  }

  qp::platform::linux_stand_in::LinuxWorkspace workspace() {
    return qp::platform::linux_stand_in::LinuxWorkspace(
        processes_,
        qp::platform::linux_stand_in::DesktopEntries({folder_ / "data/applications"}, ""));
  }

  static qp::platform::Ports ports_of(qp::platform::WorkspaceFramework& workspace,
                                      qp::platform::ProcessInfo& processes) {
    return qp::platform::Ports{
        .programs = {},
        .sound = qp::platform::linux_stand_in::sound_output(),
        .brightness = qp::platform::linux_stand_in::display_brightness(),
        .memory = qp::platform::linux_stand_in::host_memory(),
        .processes = processes,
        .wifi = wifi_,
        .location = location_,
        .workspace = workspace,
        .sharing = sharing_,
    };
  }

  static std::vector<qp::RunningApp> listed(qp::platform::WorkspaceFramework& workspace,
                                            qp::platform::ProcessInfo& processes) {
    auto apps = qp::list_apps(ports_of(workspace, processes));
    EXPECT_TRUE(apps.has_value());
    return apps ? *apps : std::vector<qp::RunningApp>{};
  }

  static const qp::RunningApp* entry_of(const std::vector<qp::RunningApp>& apps, pid_t pid) {
    auto found = std::ranges::find(apps, pid, &qp::RunningApp::pid);
    return found == apps.end() ? nullptr : &*found;
  }

  static inline pid_t xvfb_ = -1;
  static inline pid_t openbox_ = -1;
  static inline std::string display_name_;
  static inline qp::doubles::FakeWifi wifi_;
  static inline qp::doubles::FakeLocation location_;
  static inline qp::doubles::FakeSharing sharing_;
  fs::path folder_;
  fs::path helper_;
  std::vector<pid_t> made_;
  ProcessesOfFolder processes_{fs::temp_directory_path() /
                               ("qp-desktop-apps-" + std::to_string(getpid()))};
};

TEST_F(VirtualDesktop, WindowedProgramsAreApplicationsNamedByTheirDesktopEntries) {
  desktop_entry("org.example.Alpha.desktop", "Name=Alpha Test\nStartupWMClass=AlphaWin\nExec=x\n");
  desktop_entry("beta.desktop", "Name=Beta Test\nExec=unrelated\n");
  desktop_entry("gamma-tool.desktop", "Name=Gamma Test\nExec=/opt/gamma/gamma-bin --x\n");
  desktop_entry("threaded.desktop", "Name=Threaded\nStartupWMClass=Threaded\n");
  desktop_entry("remote.desktop", "Name=Remote\nStartupWMClass=Remote\n");
  auto alpha = start_client("alpha-bin", {"alpha", "AlphaWin", "--helper", helper_.string()});
  auto beta = start_client("beta-bin", {"beta", "Beta"});
  auto gamma = start_client("gamma-bin", {"zzz", "Zzz"});
  auto plain = start_client("plain-bin", {"plain", "Plain"});
  auto threaded = start_client("threaded-bin", {"threaded", "Threaded", "--pid-of-thread"});
  auto remote = start_client("remote-bin", {"remote", "Remote", "--machine", "elsewhere.invalid"});
  ASSERT_GT(alpha.helper, 0);

  auto workspace_ = workspace();
  std::vector<qp::RunningApp> apps;
  // The window manager lists a window once it has managed it.
  ASSERT_TRUE(eventually([&] {
    apps = listed(workspace_, processes_);
    return entry_of(apps, alpha.pid) && entry_of(apps, beta.pid) && entry_of(apps, gamma.pid) &&
           entry_of(apps, plain.pid);
  }));

  struct Expected {
    pid_t pid;
    const char* name;
    qp::AppKind kind;
    const char* bundle_id;
    const char* program;
  };
  for (const Expected& e : std::initializer_list<Expected>{
           {alpha.pid, "Alpha Test", qp::AppKind::App, "org.example.Alpha.desktop", "alpha-bin"},
           {beta.pid, "Beta Test", qp::AppKind::App, "beta.desktop", "beta-bin"},
           {gamma.pid, "Gamma Test", qp::AppKind::App, "gamma-tool.desktop", "gamma-bin"},
           // No desktop entry: a plain process of the user.
           {plain.pid, "plain-bin", qp::AppKind::Process, "", "plain-bin"},
           // Its window names a thread, or a machine elsewhere: not an application.
           {threaded.pid, "threaded-bin", qp::AppKind::Process, "", "threaded-bin"},
           {remote.pid, "remote-bin", qp::AppKind::Process, "", "remote-bin"}}) {
    const qp::RunningApp* entry = entry_of(apps, e.pid);
    ASSERT_NE(entry, nullptr) << e.name;
    EXPECT_EQ(entry->name, e.name);
    EXPECT_EQ(entry->kind, e.kind) << e.name;
    EXPECT_EQ(entry->bundle_id, e.bundle_id) << e.name;
    EXPECT_EQ(entry->path, (folder_ / e.program).string()) << e.name;
    auto info = real_processes().bsd_info(e.pid);
    ASSERT_TRUE(info);
    EXPECT_EQ(entry->started_at, qp::start_time_us(*info)) << e.name;
  }
  // Not even as applications without measured memory.
  auto applications = qp::running_applications(ports_of(workspace_, processes_));
  ASSERT_TRUE(applications);
  for (const auto& application : *applications) {
    EXPECT_NE(application.name, "Threaded");
    EXPECT_NE(application.name, "Remote");
  }
  // The helper is counted with the application that started it.
  EXPECT_EQ(entry_of(apps, alpha.helper), nullptr);
  const auto own = real_processes().phys_footprint(alpha.pid);
  ASSERT_TRUE(own);
  EXPECT_GT(entry_of(apps, alpha.pid)->bytes, *own);
}

TEST_F(VirtualDesktop, ForceQuitEndsTheApplicationOfTheWindowOnly) {
  desktop_entry("org.example.Alpha.desktop", "Name=Alpha Test\nStartupWMClass=AlphaWin\n");
  desktop_entry("beta.desktop", "Name=Beta Test\n");
  auto alpha = start_client("alpha-bin", {"alpha", "AlphaWin"});
  auto beta = start_client("beta-bin", {"beta", "Beta"});
  auto workspace_ = workspace();
  ASSERT_TRUE(eventually([&] {
    auto apps = listed(workspace_, processes_);
    return entry_of(apps, alpha.pid) && entry_of(apps, beta.pid);
  }));
  const auto ports = ports_of(workspace_, processes_);
  // The pid now names another application: left alone.
  EXPECT_TRUE(qp::force_quit(ports, beta.pid, qp::AppKind::App, "org.example.Alpha.desktop", 0));
  EXPECT_TRUE(qp::force_quit(ports, alpha.pid, qp::AppKind::App, "org.example.Alpha.desktop", 0));
  EXPECT_TRUE(eventually([&] { return gone_or_zombie(alpha.pid); }));
  EXPECT_FALSE(gone_or_zombie(beta.pid));
  // Gone already: nothing to do, still a success.
  EXPECT_TRUE(qp::force_quit(ports, alpha.pid, qp::AppKind::App, "org.example.Alpha.desktop", 0));
}

}  // namespace
