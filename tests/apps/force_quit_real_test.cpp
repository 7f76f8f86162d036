// Force quit on this machine: only processes the test made itself, running a
// copy of a sleeping program from a temporary folder, are ever signalled.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "commands/force_quit.hpp"
#include "commands/process_tree.hpp"
#include "commands/running_apps.hpp"
#include "doubles/error_json.hpp"
#include "doubles/fake_location.hpp"
#include "doubles/fake_sharing.hpp"
#include "doubles/fake_wifi.hpp"
#include "doubles/fake_workspace.hpp"
#include "doubles/forwarding_processes.hpp"
#include "doubles/test_ports.hpp"
#include "platform/linux/proc_process_info.hpp"
#include "platform/linux/stand_ins.hpp"
#include "support/test_daemons.hpp"
#include "support/worker_thread.hpp"

namespace fs = std::filesystem;

namespace {

// This machine's processes, except that signals are recorded and never sent.
class UnsentSignals final : public qp::doubles::ForwardingProcesses {
 public:
  UnsentSignals() : ForwardingProcesses(qp::platform::linux_stand_in::process_info()) {}
  std::vector<std::int32_t> signalled() const {
    std::lock_guard lock(mutex_);
    return signalled_;
  }

 private:
  std::optional<int> on_signal(std::int32_t pid, int) override {
    std::lock_guard lock(mutex_);
    signalled_.push_back(pid);
    return 0;
  }

  mutable std::mutex mutex_;
  std::vector<std::int32_t> signalled_;
};

class MadeProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("qp-force-quit-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    napper_ = folder_ / "napper";
    fs::copy_file("/bin/sleep", napper_, fs::copy_options::overwrite_existing);
    fs::permissions(napper_, fs::perms::owner_all);
  }

  void TearDown() override {
    // Whatever is still running of what this test made.
    for (const auto& [pid, program] : made_) {
      if (runs(pid, program)) ::kill(pid, SIGKILL);
    }
    for (pid_t pid : children_) waitpid(pid, nullptr, 0);
    fs::remove_all(folder_);
  }

  // The process runs `program` (and has not ended).
  static bool runs(pid_t pid, const fs::path& program) {
    std::error_code error;
    auto target = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return !error && target == program;
  }
  bool runs_napper(pid_t pid) const { return runs(pid, napper_); }

  bool gone_or_zombie(pid_t pid) const {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
  }

  bool wait_until_gone(pid_t pid) const {
    return qp::testing::wait_until([&] { return gone_or_zombie(pid); });
  }

  void wait_until_running_napper(pid_t pid) const {
    ASSERT_TRUE(qp::testing::wait_until([&] { return runs_napper(pid); }));
  }

  // A napper in a session of its own whose parent has already exited, so it
  // is no descendant of the test. Returns once the program runs: the pipe is
  // closed on exec, so its end of file means the napper has executed it.
  pid_t start_detached() { return start_detached(napper_); }
  pid_t start_detached(const fs::path& program, const std::vector<std::string>& args = {"60"}) {
    int pipe_ends[2];
    EXPECT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
    pid_t middle = fork();
    if (middle == 0) {
      setsid();
      pid_t napper = fork();
      if (napper == 0) {
        close(pipe_ends[0]);
        std::vector<char*> argv{const_cast<char*>("napper")};
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
      }
      (void)!write(pipe_ends[1], &napper, sizeof napper);
      _exit(0);
    }
    close(pipe_ends[1]);
    pid_t napper = -1;
    EXPECT_EQ(read(pipe_ends[0], &napper, sizeof napper), static_cast<ssize_t>(sizeof napper));
    char more = 0;
    EXPECT_EQ(read(pipe_ends[0], &more, 1), 0);
    close(pipe_ends[0]);
    waitpid(middle, nullptr, 0);
    made_.emplace_back(napper, program);
    return napper;
  }

  pid_t start_child(const fs::path& program) {
    pid_t child = fork();
    if (child == 0) {
      execl(program.c_str(), "napper", "60", static_cast<char*>(nullptr));
      _exit(127);
    }
    made_.emplace_back(child, program);
    children_.push_back(child);
    return child;
  }

  std::uint64_t started_at(pid_t pid) {
    auto info = qp::platform::linux_stand_in::process_info().bsd_info(pid);
    EXPECT_TRUE(info);
    return info ? qp::start_time_us(*info) : 0;
  }

  nlohmann::json force_quit(pid_t pid, std::uint64_t started) {
    auto result = qp::force_quit(ports_, pid, qp::AppKind::Process, "", started);
    return result ? nlohmann::json(nullptr) : qp::doubles::error_json(result.error());
  }

  fs::path folder_;
  fs::path napper_;
  std::vector<std::pair<pid_t, fs::path>> made_;
  std::vector<pid_t> children_;
  qp::doubles::FakeWifi wifi_;
  qp::doubles::FakeLocation location_;
  qp::doubles::FakeWorkspace workspace_;
  qp::doubles::FakeSharing sharing_;
  qp::platform::Ports ports_{
      .programs = {},
      .sound = qp::platform::linux_stand_in::sound_output(),
      .brightness = qp::platform::linux_stand_in::display_brightness(),
      .memory = qp::platform::linux_stand_in::host_memory(),
      .processes = qp::platform::linux_stand_in::process_info(),
      .wifi = wifi_,
      .location = location_,
      .workspace = workspace_,
      .sharing = sharing_,
  };
};

TEST_F(MadeProcesses, ADetachedProcessOfTheUserIsKilled) {
  pid_t napper = start_detached();
  ASSERT_GT(napper, 0);
  wait_until_running_napper(napper);
  EXPECT_EQ(force_quit(napper, started_at(napper)), nullptr);
  EXPECT_TRUE(wait_until_gone(napper));
}

TEST_F(MadeProcesses, AStartTimeOffByOneMicrosecondLeavesItRunning) {
  pid_t napper = start_detached();
  wait_until_running_napper(napper);
  EXPECT_EQ(force_quit(napper, started_at(napper) + 1), nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(runs_napper(napper));
}

TEST_F(MadeProcesses, AChildOfTheProgramIsRefused) {
  pid_t child = start_child(napper_);
  wait_until_running_napper(child);
  EXPECT_EQ(
      force_quit(child, started_at(child)),
      (nlohmann::json{{"kind", "platform"}, {"message", "that is not allowed to be force quit"}}));
  EXPECT_TRUE(runs_napper(child));
}

TEST_F(MadeProcesses, TheProgramAndItsParentAreRefused) {
  const auto refused =
      nlohmann::json{{"kind", "platform"}, {"message", "that is not allowed to be force quit"}};
  // With start times that no longer match: should the relation test ever fail,
  // the stale-target test still keeps the signal from being sent.
  EXPECT_EQ(force_quit(getpid(), started_at(getpid()) + 1), refused);
  EXPECT_EQ(force_quit(getppid(), started_at(getppid()) + 1), refused);
}

TEST_F(MadeProcesses, AProcessUnderASystemPathIsRefused) {
  // A sleeping program whose executable lies in the system's library folder:
  // the dynamic loader running a copy of sleep. Detached like the others; the
  // test's own clean-up ends it.
  const fs::path system_sleep = fs::canonical("/lib64/ld-linux-x86-64.so.2");
  ASSERT_TRUE(qp::is_system_path(system_sleep.string())) << system_sleep;
  pid_t sleeper = start_detached(system_sleep, {napper_.string(), "60"});
  ASSERT_TRUE(runs(sleeper, system_sleep));
  EXPECT_EQ(force_quit(sleeper, started_at(sleeper)),
            (nlohmann::json{{"kind", "platform"},
                            {"message", "that process is not allowed to be force quit"}}));
  EXPECT_TRUE(runs(sleeper, system_sleep));
}

TEST_F(MadeProcesses, AnExitedProcessAnswersNull) {
  pid_t napper = start_detached();
  wait_until_running_napper(napper);
  const std::uint64_t started = started_at(napper);
  ::kill(napper, SIGKILL);
  ASSERT_TRUE(wait_until_gone(napper));
  EXPECT_EQ(force_quit(napper, started), nullptr);
}

TEST_F(MadeProcesses, AWorkerThreadOfTheProgramIsRefusedAndNothingIsSignalled) {
  const qp::testing::WorkerThread worker;
  const pid_t tid = worker.tid();
  ASSERT_NE(tid, getpid());

  UnsentSignals processes;
  const auto ports = qp::doubles::with_processes(ports_, processes);
  const auto refused =
      nlohmann::json{{"kind", "platform"}, {"message", "that is not allowed to be force quit"}};
  for (const auto kind : {qp::AppKind::Process, qp::AppKind::App}) {
    auto result = qp::force_quit(ports, tid, kind, "com.example.worker", started_at(tid));
    EXPECT_EQ(result ? nlohmann::json(nullptr) : qp::doubles::error_json(result.error()), refused);
  }
  EXPECT_TRUE(processes.signalled().empty());
}

// This machine's processes, of which only the given ones are listed.
class OnlyTheseProcesses final : public qp::doubles::ForwardingProcesses {
 public:
  explicit OnlyTheseProcesses(std::vector<std::int32_t> pids)
      : ForwardingProcesses(qp::platform::linux_stand_in::process_info()), pids_(std::move(pids)) {}
  int list_all_pids(std::span<std::int32_t> buffer) override {
    std::copy_n(pids_.begin(), std::min(buffer.size(), pids_.size()), buffer.begin());
    return static_cast<int>(pids_.size());
  }

 private:
  std::vector<std::int32_t> pids_;
};

TEST_F(MadeProcesses, AProcessWhoseNameIsNotUtf8IsListedWithItsNameInLatin1) {
  const fs::path latin1 = folder_ / "nap\xE9";
  fs::copy_file("/bin/sleep", latin1);
  const pid_t napper = start_detached(latin1);
  ASSERT_GT(napper, 0);
  ASSERT_TRUE(runs(napper, latin1));
  OnlyTheseProcesses processes({napper});
  const auto only_napper = qp::doubles::with_processes(ports_, processes);
  const auto listed = qp::list_apps(only_napper);
  ASSERT_TRUE(listed) << qp::doubles::error_json(listed.error());
  ASSERT_EQ(listed->size(), 1u);
  const auto& entry = listed->front();
  EXPECT_EQ(entry.pid, napper);
  EXPECT_EQ(entry.name, "nap\xC3\xA9");
  EXPECT_EQ(entry.path, (folder_ / "nap\xC3\xA9").string());
  EXPECT_EQ(entry.started_at, started_at(napper));
  EXPECT_NO_THROW((void)qp::to_json(entry).dump());
}

// A program run from an anonymous memory file lies in no folder, and its
// only name is one it gave itself: it is nobody's application or process to
// offer or to end. The same program from a file beside it is listed.
TEST_F(MadeProcesses, AProgramRunFromAnAnonymousMemoryFileIsNeitherListedNorEnded) {
  const int memory_file = memfd_create("sealed-napper", MFD_ALLOW_SEALING);
  ASSERT_GE(memory_file, 0);
  {
    std::ifstream program("/bin/sleep", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(program)), {});
    ASSERT_EQ(write(memory_file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  ASSERT_EQ(fcntl(memory_file, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK), 0);
  const pid_t from_memory = start_detached("/proc/self/fd/" + std::to_string(memory_file), {"60"});
  close(memory_file);
  const fs::path memory_program = "/memfd:sealed-napper (deleted)";
  ASSERT_TRUE(runs(from_memory, memory_program));
  made_.emplace_back(from_memory, memory_program);
  const pid_t from_file = start_detached();
  wait_until_running_napper(from_file);

  OnlyTheseProcesses processes({from_memory, from_file});
  const auto listed = qp::list_apps(qp::doubles::with_processes(ports_, processes));
  ASSERT_TRUE(listed) << qp::doubles::error_json(listed.error());
  ASSERT_EQ(listed->size(), 1u) << qp::to_json(listed->back()).dump();
  EXPECT_EQ(listed->front().pid, from_file);

  EXPECT_EQ(force_quit(from_memory, started_at(from_memory)),
            (nlohmann::json{{"kind", "platform"},
                            {"message", "that process is not allowed to be force quit"}}));
  EXPECT_TRUE(runs(from_memory, memory_program));
}

// What the round in a pid namespace of its own ended with.
enum Round : int {
  kRoundPassed = 0,
  kRoundStrangerEnded = 1,
  kRoundAnswered = 2,
  kRoundPidNotTaken = 3,
  kRoundSetUpFailed = 4,
  kRoundNoNamespace = 77,
};

bool runs_program(pid_t pid, const fs::path& program) {
  std::error_code error;
  const auto target = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error || target != program) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), {});
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// Starts `program` as a child and returns once the child runs it: the pipe
// is closed on exec, so its end of file is the exec.
pid_t start_program(const fs::path& program) {
  int exec_seen[2];
  if (pipe2(exec_seen, O_CLOEXEC) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    execl(program.c_str(), "napper", "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(exec_seen[1]);
  char byte = 0;
  while (read(exec_seen[0], &byte, 1) < 0 && errno == EINTR) {
  }
  close(exec_seen[0]);
  return child;
}

// The process the list named ends just before the signal, and a stranger
// running the same program takes its pid: the next pid of a namespace is
// the one after ns_last_pid.
class PidTakenBeforeTheSignal final : public qp::doubles::ForwardingProcesses {
 public:
  PidTakenBeforeTheSignal(qp::platform::ProcessInfo& real, fs::path program)
      : ForwardingProcesses(real), program_(std::move(program)) {}
  pid_t stranger = -1;

 private:
  std::optional<int> on_signal(std::int32_t pid, int) override {
    if (stranger >= 0) return std::nullopt;
    ::kill(pid, SIGKILL);
    // The namespace's init reaps it; no event of this process tells when.
    const std::string folder = "/proc/" + std::to_string(pid);
    if (!qp::testing::wait_until([&] { return !fs::exists(folder); })) return std::nullopt;
    std::ofstream("/proc/sys/kernel/ns_last_pid") << pid - 1 << std::flush;
    stranger = start_program(program_);
    return std::nullopt;
  }
  fs::path program_;
};

// Pid 2 of the namespace: lists a detached program's process, then force
// quits it while a stranger takes its pid.
int force_quit_round(const fs::path& program) {
  qp::platform::linux_stand_in::ProcProcessInfo machine("/proc");
  int ends[2];
  if (pipe(ends) != 0) return kRoundSetUpFailed;
  if (fork() == 0) {
    setsid();
    pid_t listed = start_program(program);
    (void)!write(ends[1], &listed, sizeof listed);
    _exit(0);
  }
  close(ends[1]);
  pid_t listed = -1;
  if (read(ends[0], &listed, sizeof listed) != sizeof listed) return kRoundSetUpFailed;
  if (!runs_program(listed, program)) return kRoundSetUpFailed;
  const auto record = machine.bsd_info(listed);
  if (!record) return kRoundSetUpFailed;

  PidTakenBeforeTheSignal processes(machine, program);
  qp::doubles::TestPorts doubles;
  const auto ports = qp::doubles::with_processes(doubles.ports, processes);
  const auto answer =
      qp::force_quit(ports, listed, qp::AppKind::Process, "", qp::start_time_us(*record));
  if (processes.stranger != listed) return kRoundPidNotTaken;
  // A signal is pending from the moment it is sent, so the signal that ends
  // the stranger now says whether the force quit reached it: SIGKILL if it
  // did, else the SIGTERM sent here.
  ::kill(processes.stranger, SIGTERM);
  int status = 0;
  if (waitpid(processes.stranger, &status, 0) != processes.stranger || !WIFSIGNALED(status)) {
    return kRoundSetUpFailed;
  }
  if (WTERMSIG(status) == SIGKILL) return kRoundStrangerEnded;
  return answer ? kRoundPassed : kRoundAnswered;
}

// Pid 1 of the namespace: its own /proc, then reaps every orphan (the
// listed process among them) until the round ends.
[[noreturn]] void namespace_init(const fs::path& program) {
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
    _exit(kRoundNoNamespace);
  }
  const pid_t round = fork();
  if (round == 0) _exit(force_quit_round(program));
  while (true) {
    int status = 0;
    const pid_t ended = waitpid(-1, &status, 0);
    if (ended == round) _exit(WIFEXITED(status) ? WEXITSTATUS(status) : kRoundSetUpFailed);
    if (ended < 0 && errno != EINTR) _exit(kRoundSetUpFailed);
  }
}

TEST_F(MadeProcesses, AStrangerThatTookTheListedPidBeforeTheSignalRunsOn) {
  const pid_t outer = fork();
  if (outer == 0) {
    int flags = CLONE_NEWPID | CLONE_NEWNS;
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid != 0) flags |= CLONE_NEWUSER;
    if (unshare(flags) != 0) _exit(kRoundNoNamespace);
    if (uid != 0) {
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
      std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    const pid_t init = fork();
    if (init == 0) namespace_init(napper_);
    int status = 0;
    if (init < 0 || waitpid(init, &status, 0) != init) _exit(kRoundSetUpFailed);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : kRoundSetUpFailed);
  }
  ASSERT_GT(outer, 0);
  int status = 0;
  ASSERT_EQ(waitpid(outer, &status, 0), outer);
  ASSERT_TRUE(WIFEXITED(status));
  const int round = WEXITSTATUS(status);
  if (round == kRoundNoNamespace) GTEST_SKIP() << "no pid namespace of its own can be made here";
  EXPECT_NE(round, kRoundStrangerEnded) << "the process that took the pid was ended";
  EXPECT_NE(round, kRoundAnswered) << "the call failed";
  EXPECT_EQ(round, kRoundPassed);
}

}  // namespace
