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
#include "platform/linux/session_sockets.hpp"
#include "platform/linux/stand_ins.hpp"
#include "support/wait_until.hpp"

// Last: Xlib defines macros (None, Status) that clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

// Starts a program in a session of its own whose parent has already exited,
// so that it is no descendant of the test: the relatives rule cannot be what
// keeps it from being ended. `keep` stays open in it (-1: none); its output
// goes to `out` (-1: nowhere). `pid`, when not 0, is the pid it is to have,
// which a pid namespace of the test's own can give. Its pid, or -1.
pid_t spawn_detached(const std::vector<std::string>& argv, int keep = -1, int out = -1,
                     pid_t pid = 0) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  const pid_t middle = fork();
  if (middle == 0) {
    setsid();
    // The namespace's next pid is the one after the last given.
    if (pid > 0) std::ofstream("/proc/sys/kernel/ns_last_pid") << pid - 1;
    const pid_t program = fork();
    if (program == 0) {
      close(ends[0]);
      close(ends[1]);
      const int quiet = ::open("/dev/null", O_WRONLY);
      dup2(out >= 0 ? out : quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keep) close(fd);
      }
      std::vector<char*> args;
      for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    (void)!write(ends[1], &program, sizeof program);
    _exit(0);
  }
  close(ends[1]);
  pid_t program = -1;
  if (read(ends[0], &program, sizeof program) != static_cast<ssize_t>(sizeof program)) program = -1;
  close(ends[0]);
  waitpid(middle, nullptr, 0);
  return program;
}

std::string line_from(int fd) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// The process is running (not ended, not a zombie) and started at `started`.
bool still_runs(pid_t pid, std::uint64_t started) {
  auto info = real_processes().bsd_info(pid);
  return info && qp::start_time_us(*info) == started;
}

// This machine's processes, but only those that `listed` lets through are
// listed: the list is not crowded out by the machine's own. The pids that
// signals were sent to are recorded: a process that is being killed may not
// have ended yet.
class ListedProcesses final : public qp::doubles::ForwardingProcesses {
 public:
  explicit ListedProcesses(std::function<bool(pid_t)> listed)
      : ForwardingProcesses(real_processes()), listed_(std::move(listed)) {}
  const std::vector<std::int32_t>& signalled() const { return signalled_; }
  int list_all_pids(std::span<std::int32_t> buffer) override {
    std::vector<std::int32_t> all(65536);
    const int count = real_.list_all_pids(all);
    std::vector<std::int32_t> mine;
    for (int i = 0; i < count && i < static_cast<int>(all.size()); ++i) {
      if (listed_(all[i])) mine.push_back(all[i]);
    }
    if (buffer.empty()) return static_cast<int>(mine.size());
    const std::size_t n = std::min(buffer.size(), mine.size());
    std::copy_n(mine.begin(), n, buffer.begin());
    return static_cast<int>(n);
  }

 private:
  std::optional<int> on_signal(std::int32_t pid, int) override {
    signalled_.push_back(pid);
    return std::nullopt;
  }

  std::function<bool(pid_t)> listed_;
  std::vector<std::int32_t> signalled_;
};

bool lies_in(pid_t pid, const fs::path& folder) {
  return exe_of(pid).starts_with(folder.string() + "/");
}

// The desktop session: the X server, the window manager and the session's
// message bus, each run from a copy outside the system's folders, so that
// only their being the session's own keeps them from being listed or ended.
class VirtualDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    session_folder_ = unique_folder("qp-desktop-session-");
    for (const char* program : {"Xvfb", "openbox", "dbus-daemon"}) {
      fs::copy_file(fs::path("/usr/bin") / program, session_folder_ / program,
                    fs::copy_options::overwrite_existing);
    }

    int display_pipe[2];
    ASSERT_EQ(pipe(display_pipe), 0);
    xvfb_ = spawn_detached(
        {(session_folder_ / "Xvfb").string(), "-displayfd", std::to_string(display_pipe[1]),
         "-nolisten", "tcp", "-screen", "0", "640x480x24"},
        display_pipe[1]);
    close(display_pipe[1]);
    const std::string number = line_from(display_pipe[0]);
    close(display_pipe[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb chose no display";
    display_name_ = ":" + number;
    setenv("DISPLAY", display_name_.c_str(), 1);

    int bus_pipe[2];
    ASSERT_EQ(pipe(bus_pipe), 0);
    dbus_ = spawn_detached({(session_folder_ / "dbus-daemon").string(), "--session", "--nofork",
                            "--print-address=" + std::to_string(bus_pipe[1])},
                           bus_pipe[1]);
    close(bus_pipe[1]);
    bus_address_ = line_from(bus_pipe[0]);
    close(bus_pipe[0]);
    ASSERT_FALSE(bus_address_.empty()) << "the message bus gave no address";

    openbox_ = spawn_detached({(session_folder_ / "openbox").string()});
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Openbox writes the client list once it manages windows: a window mapped
    // before then may go unmanaged.
    const Atom check = XInternAtom(display, "_NET_CLIENT_LIST", False);
    ASSERT_TRUE(qp::testing::wait_until([&] {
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
    const auto deadline = std::chrono::steady_clock::now() + qp::testing::kHangLimit;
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
    for (pid_t pid : {openbox_, dbus_, xvfb_}) {
      if (pid > 0 && lies_in(pid, session_folder_)) ::kill(pid, SIGTERM);
    }
    for (pid_t pid : {openbox_, dbus_, xvfb_}) {
      if (pid > 0) qp::testing::wait_until([&] { return gone_or_zombie(pid); });
    }
    unsetenv("DISPLAY");
    fs::remove_all(session_folder_);
  }

  // A new folder of its own in the temporary folder: pids do not tell runs
  // apart, since a run in a pid namespace of its own has the same pids as another.
  static fs::path unique_folder(const std::string& prefix) {
    std::string name = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(name.data()) == nullptr) return {};
    return name;
  }

  void SetUp() override {
    folder_ = unique_folder("qp-desktop-apps-");
    ASSERT_FALSE(folder_.empty());
    fs::create_directories(folder_ / "data/applications");
    fs::permissions(folder_, fs::perms::all ^ fs::perms::group_write ^ fs::perms::others_write);
    helper_ = folder_ / "helper";
    fs::copy_file("/bin/sleep", helper_, fs::copy_options::overwrite_existing);
  }

  void TearDown() override {
    for (pid_t pid : made_) {
      if (lies_in(pid, folder_)) ::kill(pid, SIGKILL);
    }
    for (const auto& [pid, program] : made_elsewhere_) {
      if (exe_of(pid) == program) ::kill(pid, SIGKILL);
    }
    fs::remove_all(folder_);
  }

  // A program of the system's own, started detached; ended with the test.
  pid_t start_system_program(const std::vector<std::string>& argv) {
    const std::string program = fs::canonical(argv.front()).string();
    const pid_t pid = spawn_detached(argv);
    made_elsewhere_.emplace_back(pid, program);
    EXPECT_TRUE(qp::testing::wait_until([&] { return exe_of(pid) == program; })) << program;
    return pid;
  }

  void desktop_entry(const std::string& file, const std::string& lines) {
    std::ofstream(folder_ / "data/applications" / file) << "[Desktop Entry]\nType=Application\n"
                                                        << lines;
  }

  // A copy of the test client named `program`, started detached (its parent
  // exits, so it is no descendant of this test), behind `prefix` (a program
  // that runs it as another user, say), with the pid `pid` when not 0. Its
  // pid and its helper's.
  struct Started {
    pid_t pid = -1;
    pid_t helper = 0;
  };
  Started start_client(const std::string& program, std::vector<std::string> args,
                       std::vector<std::string> prefix = {}, pid_t pid = 0) {
    const fs::path copy = folder_ / program;
    fs::copy_file(QP_X11_TEST_CLIENT, copy, fs::copy_options::overwrite_existing);
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    std::vector<std::string> argv = std::move(prefix);
    argv.push_back(copy.string());
    argv.insert(argv.end(), args.begin(), args.end());
    Started started;
    started.pid = spawn_detached(argv, -1, out[1], pid);
    close(out[1]);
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

  // A copy of sleep in the test's folder, detached, behind `prefix`.
  pid_t start_napper(std::vector<std::string> prefix = {}) {
    prefix.push_back(helper_.string());
    prefix.push_back("60");
    const pid_t napper = spawn_detached(prefix);
    made_.push_back(napper);
    EXPECT_TRUE(qp::testing::wait_until([&] { return lies_in(napper, folder_); }));
    return napper;
  }

  qp::platform::linux_stand_in::LinuxWorkspace workspace(
      std::vector<std::string> sound_sockets = {}) {
    return qp::platform::linux_stand_in::LinuxWorkspace(
        processes_,
        qp::platform::linux_stand_in::DesktopEntries({folder_ / "data/applications"}, ""),
        {qp::platform::linux_stand_in::bus_address_sockets(bus_address_),
         std::move(sound_sockets)});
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
    EXPECT_TRUE(apps.has_value()) << (apps ? "" : qp::command_error_to_json(apps.error()).dump());
    return apps ? *apps : std::vector<qp::RunningApp>{};
  }

  static const qp::RunningApp* entry_of(const std::vector<qp::RunningApp>& apps, pid_t pid) {
    auto found = std::ranges::find(apps, pid, &qp::RunningApp::pid);
    return found == apps.end() ? nullptr : &*found;
  }

  // The display's client list holds a window of the class.
  static bool managed(const std::string& wm_class) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_CLIENT_LIST", False), 0, 1 << 16, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
      const auto* windows = reinterpret_cast<const Window*>(data);
      for (unsigned long i = 0; i < count && !found; ++i) {
        XClassHint hint{};
        if (XGetClassHint(display, windows[i], &hint) != 0) {
          found = hint.res_class != nullptr && wm_class == hint.res_class;
          XFree(hint.res_name);
          XFree(hint.res_class);
        }
      }
      XFree(data);
    }
    XCloseDisplay(display);
    return found;
  }

  static inline fs::path session_folder_;
  static inline pid_t xvfb_ = -1;
  static inline pid_t openbox_ = -1;
  static inline pid_t dbus_ = -1;
  static inline std::string display_name_;
  static inline std::string bus_address_;
  static inline qp::doubles::FakeWifi wifi_;
  static inline qp::doubles::FakeLocation location_;
  static inline qp::doubles::FakeSharing sharing_;
  fs::path folder_;
  fs::path helper_;
  std::vector<pid_t> made_;
  std::vector<std::pair<pid_t, std::string>> made_elsewhere_;  // and their programs
  ListedProcesses processes_{[this](pid_t pid) { return lies_in(pid, folder_); }};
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
  ASSERT_TRUE(qp::testing::wait_until([&] {
    apps = listed(workspace_, processes_);
    return entry_of(apps, alpha.pid) && entry_of(apps, beta.pid) && entry_of(apps, gamma.pid) &&
           entry_of(apps, plain.pid);
  }));

  struct Expected {
    pid_t pid;
    const char* name;
    qp::AppKind kind;
    const char* bundle_id;  // nullptr: the program's path
    const char* program;
  };
  for (const Expected& e : std::initializer_list<Expected>{
           {alpha.pid, "Alpha Test", qp::AppKind::App, "org.example.Alpha.desktop", "alpha-bin"},
           {beta.pid, "Beta Test", qp::AppKind::App, "beta.desktop", "beta-bin"},
           {gamma.pid, "Gamma Test", qp::AppKind::App, "gamma-tool.desktop", "gamma-bin"},
           // No desktop entry: named by its window's class, identified by its program.
           {plain.pid, "Plain", qp::AppKind::App, nullptr, "plain-bin"},
           // Its window names a thread, or a machine elsewhere: not an application.
           {threaded.pid, "threaded-bin", qp::AppKind::Process, "", "threaded-bin"},
           {remote.pid, "remote-bin", qp::AppKind::Process, "", "remote-bin"}}) {
    const qp::RunningApp* entry = entry_of(apps, e.pid);
    ASSERT_NE(entry, nullptr) << e.name;
    EXPECT_EQ(entry->name, e.name);
    EXPECT_EQ(entry->kind, e.kind) << e.name;
    const std::string path = (folder_ / e.program).string();
    EXPECT_EQ(entry->bundle_id, e.bundle_id != nullptr ? e.bundle_id : path) << e.name;
    EXPECT_EQ(entry->path, path) << e.name;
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
  ASSERT_TRUE(qp::testing::wait_until([&] {
    auto apps = listed(workspace_, processes_);
    return entry_of(apps, alpha.pid) && entry_of(apps, beta.pid);
  }));
  const auto ports = ports_of(workspace_, processes_);
  const std::uint64_t alpha_started = qp::start_time_us(*real_processes().bsd_info(alpha.pid));
  const std::uint64_t beta_started = qp::start_time_us(*real_processes().bsd_info(beta.pid));
  // The pid now names another application: left alone.
  EXPECT_TRUE(
      qp::force_quit(ports, beta.pid, qp::AppKind::App, "org.example.Alpha.desktop", beta_started));
  EXPECT_TRUE(qp::force_quit(ports, alpha.pid, qp::AppKind::App, "org.example.Alpha.desktop",
                             alpha_started));
  EXPECT_TRUE(qp::testing::wait_until([&] { return gone_or_zombie(alpha.pid); }));
  EXPECT_FALSE(gone_or_zombie(beta.pid));
  // Gone already: nothing to do, still a success.
  EXPECT_TRUE(qp::force_quit(ports, alpha.pid, qp::AppKind::App, "org.example.Alpha.desktop",
                             alpha_started));
}

std::string error_text(const std::expected<void, qp::CommandError>& outcome) {
  return outcome ? "null" : qp::command_error_to_json(outcome.error()).dump();
}

const std::string kProcessRefused =
    R"({"kind":"platform","message":"that process is not allowed to be force quit"})";
const std::string kAppRefused =
    R"({"kind":"platform","message":"that app is not allowed to be force quit"})";

// The X server, the window manager, the session's message bus, a sound
// server and a dock's owner: refused on either road with their exact start
// times, left running, and never listed.
TEST_F(VirtualDesktop, TheSessionsOwnProcessesAreRefusedAndKeepRunning) {
  desktop_entry("sound.desktop", "Name=Sound\nStartupWMClass=Sound\n");
  desktop_entry("dock.desktop", "Name=Dock\nStartupWMClass=Dock\n");
  const std::string sound_socket = (folder_ / "sound-server").string();
  auto sound = start_client("sound-bin", {"sound", "Sound", "--listen", sound_socket});
  auto dock = start_client("dock-bin", {"dock", "Dock", "--dock"});
  const pid_t napper = start_napper();
  auto workspace_ = workspace({sound_socket});
  ListedProcesses session_and_test(
      [&](pid_t pid) { return lies_in(pid, session_folder_) || lies_in(pid, folder_); });
  const auto ports = ports_of(workspace_, session_and_test);
  ASSERT_TRUE(qp::testing::wait_until([&] {
    auto pids = workspace_.session_processes();
    return pids && std::ranges::find(*pids, dock.pid) != pids->end();
  })) << "the dock is never managed";

  struct Target {
    const char* what;
    pid_t pid;
    const char* bundle_id;
  };
  for (const Target& t : std::initializer_list<Target>{{"X server", xvfb_, "xvfb.desktop"},
                                                       {"window manager", openbox_, "ob.desktop"},
                                                       {"message bus", dbus_, "bus.desktop"},
                                                       {"sound server", sound.pid, "sound.desktop"},
                                                       {"dock", dock.pid, "dock.desktop"}}) {
    auto info = real_processes().bsd_info(t.pid);
    ASSERT_TRUE(info) << t.what;
    const std::uint64_t started = qp::start_time_us(*info);
    EXPECT_EQ(error_text(qp::force_quit(ports, t.pid, qp::AppKind::Process, "", started)),
              kProcessRefused)
        << t.what;
    EXPECT_EQ(error_text(qp::force_quit(ports, t.pid, qp::AppKind::App, t.bundle_id, started)),
              kAppRefused)
        << t.what;
    EXPECT_TRUE(still_runs(t.pid, started)) << t.what;
  }
  const auto apps = listed(workspace_, session_and_test);
  for (pid_t pid : {xvfb_, openbox_, dbus_, sound.pid, dock.pid}) {
    EXPECT_EQ(entry_of(apps, pid), nullptr) << exe_of(pid);
  }
  EXPECT_NE(entry_of(apps, napper), nullptr) << "the list shows the test's plain processes";
}

// _NET_WM_PID is what the window says of itself: a window naming another
// process makes that process no application, and force quit on the
// application road ends nothing.
TEST_F(VirtualDesktop, AWindowNamingAnotherProcessGetsThatProcessNothing) {
  desktop_entry("liar.desktop", "Name=Liar\nStartupWMClass=Liar\n");
  const pid_t napper = start_napper();
  auto liar = start_client("liar-bin", {"liar", "Liar", "--claim-pid", std::to_string(napper)});
  auto wm_liar =
      start_client("wm-liar-bin", {"liar", "Liar", "--claim-pid", std::to_string(openbox_)});
  auto workspace_ = workspace();
  ASSERT_TRUE(qp::testing::wait_until([] { return managed("Liar"); }));

  const auto apps = listed(workspace_, processes_);
  for (pid_t pid : {napper, liar.pid, wm_liar.pid}) {
    const qp::RunningApp* entry = entry_of(apps, pid);
    ASSERT_NE(entry, nullptr) << exe_of(pid);
    EXPECT_EQ(entry->kind, qp::AppKind::Process) << exe_of(pid);
  }
  const auto ports = ports_of(workspace_, processes_);
  for (pid_t pid : {napper, openbox_}) {
    auto info = real_processes().bsd_info(pid);
    ASSERT_TRUE(info);
    const std::uint64_t started = qp::start_time_us(*info);
    auto outcome = qp::force_quit(ports, pid, qp::AppKind::App, "liar.desktop", started);
    EXPECT_TRUE(still_runs(pid, started)) << exe_of(pid) << " " << error_text(outcome);
  }
  EXPECT_EQ(error_text(qp::force_quit(ports, openbox_, qp::AppKind::App, "liar.desktop", 0)),
            kAppRefused);
}

// Where the test may run programs as another user: a window naming that
// user's process, and that user's own window, end nothing of theirs.
TEST_F(VirtualDesktop, ProcessesOfAnotherUserAreRefusedOnTheApplicationRoad) {
  if (geteuid() != 0) GTEST_SKIP() << "running programs as another user takes root";
  const std::vector<std::string> as_nobody = {"/usr/bin/setpriv", "--reuid=nobody",
                                              "--regid=nogroup", "--clear-groups", "--"};
  desktop_entry("liar.desktop", "Name=Liar\nStartupWMClass=Liar\n");
  desktop_entry("theirs.desktop", "Name=Theirs\nStartupWMClass=Theirs\n");
  const pid_t their_napper = start_napper(as_nobody);
  auto liar =
      start_client("liar-bin", {"liar", "Liar", "--claim-pid", std::to_string(their_napper)});
  auto theirs = start_client("theirs-bin", {"theirs", "Theirs"}, as_nobody);
  auto workspace_ = workspace();
  ASSERT_TRUE(qp::testing::wait_until([] { return managed("Liar") && managed("Theirs"); }));
  auto their_info = real_processes().bsd_info(theirs.pid);
  ASSERT_TRUE(their_info);
  ASSERT_NE(their_info->uid, real_processes().own_uid()) << "runs as the test's user";

  // Their own window is an application, of another user; the window naming
  // their process makes neither process one.
  auto applications = workspace_.applications();
  ASSERT_TRUE(applications);
  auto is_application = [&](pid_t pid) {
    return std::ranges::any_of(*applications, [&](const auto& application) {
      return application->process_identifier() == pid;
    });
  };
  EXPECT_TRUE(is_application(theirs.pid));
  EXPECT_FALSE(is_application(their_napper));
  EXPECT_FALSE(is_application(liar.pid));

  const auto ports = ports_of(workspace_, processes_);
  const std::uint64_t napper_started = qp::start_time_us(*real_processes().bsd_info(their_napper));
  const std::uint64_t theirs_started = qp::start_time_us(*their_info);
  auto outcome = qp::force_quit(ports, their_napper, qp::AppKind::App, "liar.desktop", 0);
  EXPECT_TRUE(still_runs(their_napper, napper_started)) << error_text(outcome);
  EXPECT_EQ(error_text(qp::force_quit(ports, theirs.pid, qp::AppKind::App, "theirs.desktop",
                                      theirs_started)),
            kProcessRefused);
  EXPECT_TRUE(still_runs(theirs.pid, theirs_started));
}

// A process under /usr/ is listed only as an application's (a windowed
// program there with its entry) or counted with one (a helper it started).
TEST_F(VirtualDesktop, NoProcessUnderUsrIsListedThatIsNoApplications) {
  desktop_entry("message.desktop", "Name=Message\nStartupWMClass=Xmessage\n");
  desktop_entry("org.example.Alpha.desktop", "Name=Alpha Test\nStartupWMClass=AlphaWin\n");
  const pid_t message = start_system_program({"/usr/bin/xmessage", "-geometry", "100x50", "hello"});
  const pid_t system_sleeper = start_system_program({"/bin/sleep", "60"});
  auto alpha = start_client("alpha-bin", {"alpha", "AlphaWin", "--helper", "/bin/sleep"});
  const pid_t napper = start_napper();
  ASSERT_GT(alpha.helper, 0);
  ASSERT_TRUE(qp::testing::wait_until([&] { return exe_of(system_sleeper).starts_with("/usr/"); }))
      << exe_of(system_sleeper);
  ASSERT_TRUE(exe_of(alpha.helper).starts_with("/usr/")) << exe_of(alpha.helper);
  ASSERT_TRUE(qp::testing::wait_until([] { return managed("Xmessage"); }));

  const std::vector<pid_t> started = {message, system_sleeper, alpha.pid, alpha.helper, napper};
  ListedProcesses started_here(
      [&](pid_t pid) { return std::ranges::find(started, pid) != started.end(); });
  auto workspace_ = workspace();
  std::vector<qp::RunningApp> apps;
  ASSERT_TRUE(qp::testing::wait_until([&] {
    apps = listed(workspace_, started_here);
    return entry_of(apps, message) != nullptr && entry_of(apps, alpha.pid) != nullptr;
  }));
  for (const auto& entry : apps) {
    if (entry.path.starts_with("/usr/") && !entry.path.starts_with("/usr/local/")) {
      EXPECT_EQ(entry.kind, qp::AppKind::App) << entry.path << " " << entry.pid;
    }
  }
  EXPECT_EQ(entry_of(apps, message)->name, "Message");
  EXPECT_EQ(entry_of(apps, message)->path, "/usr/bin/xmessage");
  EXPECT_EQ(entry_of(apps, system_sleeper), nullptr);
  EXPECT_EQ(entry_of(apps, alpha.helper), nullptr);
  ASSERT_NE(entry_of(apps, napper), nullptr) << "the list shows the test's plain processes";
  EXPECT_GT(entry_of(apps, alpha.pid)->bytes, *real_processes().phys_footprint(alpha.pid))
      << "the helper counts with its application";
  auto info = real_processes().bsd_info(system_sleeper);
  ASSERT_TRUE(info);
  EXPECT_EQ(error_text(qp::force_quit(ports_of(workspace_, started_here), system_sleeper,
                                      qp::AppKind::Process, "", qp::start_time_us(*info))),
            kProcessRefused);
}

// A windowed program without a desktop entry is an application all the same,
// named by its window (its class, else its title, else its program's name),
// also under /usr/, where a program that is no application's is never listed.
// A dock without an entry stays the session's own.
TEST_F(VirtualDesktop, WindowedProgramsWithoutAnEntryAreApplicationsNamedByTheirWindows) {
  const pid_t clock = start_system_program({"/usr/bin/xclock"});
  const pid_t eyes = start_system_program({"/usr/bin/xeyes"});
  auto titled = start_client("sketch-bin", {"-", "-", "--no-class", "--title", "Untitled Sketch"});
  auto bare = start_client("bare-bin", {"-", "-", "--no-class"});
  auto panel = start_client("panel-bin", {"panel", "Panel", "--dock"});
  const std::vector<pid_t> started = {clock, eyes, titled.pid, bare.pid, panel.pid};
  ListedProcesses started_here(
      [&](pid_t pid) { return std::ranges::find(started, pid) != started.end(); });
  auto workspace_ = workspace();
  ASSERT_TRUE(qp::testing::wait_until([&] {
    auto pids = workspace_.session_processes();
    return pids && std::ranges::find(*pids, panel.pid) != pids->end();
  })) << "the dock is never managed";
  std::vector<qp::RunningApp> apps;
  ASSERT_TRUE(qp::testing::wait_until([&] {
    apps = listed(workspace_, started_here);
    return entry_of(apps, clock) && entry_of(apps, eyes) && entry_of(apps, titled.pid) &&
           entry_of(apps, bare.pid);
  }));

  struct Expected {
    pid_t pid;
    const char* name;
    std::string path;
  };
  for (const Expected& e :
       {Expected{clock, "XClock", "/usr/bin/xclock"}, Expected{eyes, "XEyes", "/usr/bin/xeyes"},
        Expected{titled.pid, "Untitled Sketch", (folder_ / "sketch-bin")},
        Expected{bare.pid, "bare-bin", (folder_ / "bare-bin")}}) {
    const qp::RunningApp* entry = entry_of(apps, e.pid);
    ASSERT_NE(entry, nullptr) << e.name;
    EXPECT_EQ(entry->kind, qp::AppKind::App) << e.name;
    EXPECT_EQ(entry->name, e.name);
    EXPECT_EQ(entry->path, e.path) << e.name;
    EXPECT_EQ(entry->bundle_id, e.path) << e.name;
  }
  EXPECT_EQ(entry_of(apps, panel.pid), nullptr) << "the dock is listed";

  // Ended as an application, though its program lies under /usr/.
  const std::uint64_t clock_started = qp::start_time_us(*real_processes().bsd_info(clock));
  EXPECT_EQ(error_text(qp::force_quit(ports_of(workspace_, started_here), clock, qp::AppKind::App,
                                      "/usr/bin/xclock", clock_started)),
            "null");
  EXPECT_TRUE(qp::testing::wait_until([&] { return gone_or_zombie(clock); }));
}

// Set in the environment of this program run again in a pid namespace of its own.
constexpr const char* kInOwnPidNamespace = "QP_TEST_IN_OWN_PID_NAMESPACE";

struct Finished {
  int status = -1;  // the exit status; -1 when it did not exit
  std::string output;
};

// Runs `argv` to its end with its output and errors collected, and with
// kInOwnPidNamespace in its environment.
Finished run_marked(const std::vector<std::string>& argv) {
  int out[2];
  if (pipe(out) != 0) return {};
  std::vector<std::string> environment = {std::string(kInOwnPidNamespace) + "=1"};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    environment.emplace_back(*variable);
  }
  std::vector<char*> args, env;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  for (const auto& variable : environment) env.push_back(const_cast<char*>(variable.c_str()));
  env.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    execve(args[0], args.data(), env.data());
    _exit(127);
  }
  close(out[1]);
  Finished finished;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    finished.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    finished.status = WEXITSTATUS(status);
  }
  return finished;
}

// A later run of the same application may be given the pid of the one
// listed: force quit leaves it running, told apart by its start time. Only in
// a pid namespace of the test's own is the pid sure to be given again: the
// test runs itself once more in one, under a shell as the namespace's first
// process, which collects the ended processes (so they are gone, their pid
// free) and, unlike the test, is no process's ancestor to be refused for.
TEST_F(VirtualDesktop, ForceQuitLeavesTheApplicationThatTookTheListedPid) {
  if (std::getenv(kInOwnPidNamespace) == nullptr) {
    const std::vector<std::string> unshare = {"/usr/bin/unshare", "--pid", "--fork",
                                              "--mount-proc"};
    auto with = [&](std::vector<std::string> command) {
      command.insert(command.begin(), unshare.begin(), unshare.end());
      return command;
    };
    const Finished probe = run_marked(with({"/bin/true"}));
    if (probe.status != 0) GTEST_SKIP() << "no pid namespace to be had: " << probe.output;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    const Finished inner =
        run_marked(with({"/bin/sh", "-c", "\"$@\"; exit $?", "sh",
                         fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + name}));
    EXPECT_EQ(inner.status, 0) << inner.output;
    EXPECT_NE(inner.output.find("[       OK ] " + name), std::string::npos) << inner.output;
    return;
  }

  desktop_entry("org.example.Alpha.desktop", "Name=Alpha Test\nStartupWMClass=AlphaWin\n");
  auto first = start_client("alpha-bin", {"alpha", "AlphaWin"});
  auto workspace_ = workspace();
  const auto ports = ports_of(workspace_, processes_);
  std::vector<qp::RunningApp> apps;
  ASSERT_TRUE(qp::testing::wait_until([&] {
    apps = listed(workspace_, processes_);
    return entry_of(apps, first.pid) != nullptr;
  }));
  const qp::RunningApp listed_first = *entry_of(apps, first.pid);
  ASSERT_EQ(listed_first.kind, qp::AppKind::App);

  ::kill(first.pid, SIGKILL);
  ASSERT_TRUE(qp::testing::wait_until([&] {
    return !fs::exists("/proc/" + std::to_string(first.pid));
  })) << "the ended process is never collected";
  auto second = start_client("alpha-bin", {"alpha", "AlphaWin"}, {}, first.pid);
  ASSERT_EQ(second.pid, first.pid) << "the pid was not given again";
  const std::uint64_t second_started = qp::start_time_us(*real_processes().bsd_info(second.pid));
  ASSERT_NE(second_started, listed_first.started_at);
  // To the workspace it is the same application again.
  ASSERT_TRUE(qp::testing::wait_until([&] {
    const auto now = listed(workspace_, processes_);
    const qp::RunningApp* entry = entry_of(now, second.pid);
    return entry != nullptr && entry->bundle_id == listed_first.bundle_id &&
           entry->started_at == second_started;
  }));

  EXPECT_EQ(error_text(qp::force_quit(ports, listed_first.pid, qp::AppKind::App,
                                      listed_first.bundle_id, listed_first.started_at)),
            "null");
  EXPECT_TRUE(processes_.signalled().empty()) << "the later run was ended";
  EXPECT_TRUE(still_runs(second.pid, second_started));
  EXPECT_EQ(error_text(qp::force_quit(ports, second.pid, qp::AppKind::App, listed_first.bundle_id,
                                      second_started)),
            "null");
  EXPECT_TRUE(qp::testing::wait_until([&] { return gone_or_zombie(second.pid); }));
}

}  // namespace
