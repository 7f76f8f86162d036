// The process walk of the running-apps list over this machine's /proc, beside
// `ps -eo pid,ppid,uid,rss` in the same run; the whole list with this
// machine's display (DISPLAY); force quit's checks beside it, with about a
// thousand idle processes more that the benchmark starts and ends by pid; and
// how long list_apps and force_quit take to fail on an X server that takes
// the connection and never answers. Prints figures; never fails on a slow
// machine.
//   list_apps_bench [rounds] [idle processes]
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "commands/force_quit.hpp"
#include "commands/process_tree.hpp"
#include "commands/running_apps.hpp"
#include "doubles/test_ports.hpp"
#include "plain_reader.h"
#include "platform/linux/linux_workspace.hpp"
#include "platform/linux/stand_ins.hpp"
#include "support/scoped_env.hpp"
#include "support/silent_x_server.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
  double min = 0;
  double median = 0;
  double p99 = 0;
  double max = 0;
};

Figures summarise(std::vector<double> samples) {
  std::ranges::sort(samples);
  const auto p99 =
      samples[static_cast<std::size_t>(0.99 * static_cast<double>(samples.size() - 1))];
  return {samples.front(), samples[samples.size() / 2], p99, samples.back()};
}

void print(const std::string& what, const Figures& f, const std::string& extra) {
  std::printf("%-50s min %8.3f ms  median %8.3f ms  p99 %8.3f ms  max %8.3f ms  %s\n", what.c_str(),
              f.min, f.median, f.p99, f.max, extra.c_str());
}

// Times `body` `rounds` times, then prints the figures with what `told`
// says of the last round.
void report(const std::string& what, int rounds, const std::function<void()>& body,
            const std::function<std::string()>& told) {
  std::vector<double> samples;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    body();
    samples.push_back(ms_since(start));
  }
  print(what, summarise(std::move(samples)), told());
}

double cpu_ms_of_process() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The CPU time of the whole process (every thread) per call of list_apps and
// per run of the plain C reader of the same files and the same client list,
// the two taking turns so that both see the same machine.
void cpu_beside_plain_reader(const qp::platform::Ports& ports, int rounds) {
  double product = 0, plain = 0;
  std::size_t entries = 0;
  int processes = 0, clients = 0;
  for (int i = 0; i < rounds; ++i) {
    double start = cpu_ms_of_process();
    auto listed = qp::list_apps(ports);
    entries = listed ? listed->size() : 0;
    product += cpu_ms_of_process() - start;
    start = cpu_ms_of_process();
    processes = plain_read_processes_and_clients(&clients);
    plain += cpu_ms_of_process() - start;
  }
  std::printf(
      "CPU per call, whole process: list_apps %.3f ms (%zu entries), plain C reader %.3f ms "
      "(%d processes, %d client windows): ratio %.2f\n",
      product / rounds, entries, plain / rounds, processes, clients, product / plain);
}

// Runs ps once; the number of process lines it printed.
std::size_t run_ps() {
  FILE* ps = popen("ps -eo pid,ppid,uid,rss", "r");
  if (ps == nullptr) return 0;
  std::size_t lines = 0;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, ps) != nullptr) ++lines;
  pclose(ps);
  return lines > 0 ? lines - 1 : 0;  // without the header
}

std::string answer_of(const std::expected<void, qp::CommandError>& outcome) {
  return outcome ? "null" : qp::command_error_to_json(outcome.error()).dump();
}

// Idle `sleep` processes: children of the benchmark, and one detached (its
// parent gone), which is related to the benchmark in no way.
class IdleProcesses {
 public:
  explicit IdleProcesses(int count) {
    for (int i = 0; i < count; ++i) {
      const pid_t child = fork();
      if (child == 0) {
        execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
        _exit(127);
      }
      if (child > 0) children_.push_back(child);
    }
    int ends[2];
    if (pipe(ends) != 0) return;
    const pid_t middle = fork();
    if (middle == 0) {
      setsid();
      const pid_t detached = fork();
      if (detached == 0) {
        execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
        _exit(127);
      }
      (void)!write(ends[1], &detached, sizeof detached);
      _exit(0);
    }
    close(ends[1]);
    if (read(ends[0], &detached_, sizeof detached_) != sizeof detached_) detached_ = -1;
    close(ends[0]);
    waitpid(middle, nullptr, 0);
  }
  ~IdleProcesses() {
    for (pid_t child : children_) kill(child, SIGKILL);
    for (pid_t child : children_) waitpid(child, nullptr, 0);
    if (detached_ > 0) kill(detached_, SIGKILL);
  }
  IdleProcesses(const IdleProcesses&) = delete;
  IdleProcesses& operator=(const IdleProcesses&) = delete;

  pid_t detached() const { return detached_; }
  pid_t a_child() const { return children_.empty() ? -1 : children_.back(); }
  std::size_t count() const { return children_.size() + (detached_ > 0 ? 1 : 0); }

 private:
  std::vector<pid_t> children_;
  pid_t detached_ = -1;
};

void silent_display_figures(int rounds) {
  const qp::testing::SilentXServer silent;
  if (silent.name().empty()) {
    std::printf("silent X server: no free display number to stand one up\n");
    return;
  }
  const qp::testing::ScopedEnv display("DISPLAY", silent.name().c_str());
  {
    auto& processes = qp::platform::linux_stand_in::process_info();
    qp::platform::linux_stand_in::LinuxWorkspace workspace(
        processes, qp::platform::linux_stand_in::DesktopEntries({}, ""));
    const auto ports = qp::doubles::with_workspace(qp::platform::system_ports(), workspace);
    std::string listed, app_road, process_road;
    report(
        "list_apps, silent X server " + silent.name(), rounds,
        [&] {
          auto answer = qp::list_apps(ports);
          listed = answer ? "answered" : qp::command_error_to_json(answer.error()).dump();
        },
        [&] { return std::string(listed); });
    report(
        "force_quit app road, silent X server", rounds,
        [&] {
          app_road = answer_of(qp::force_quit(ports, 999999, qp::AppKind::App, "x.desktop", 0));
        },
        [&] { return std::string(app_road); });
    report(
        "force_quit process road, silent X server", rounds,
        [&] {
          process_road = answer_of(qp::force_quit(ports, 999999, qp::AppKind::Process, "", 1));
        },
        [&] { return std::string(process_road); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  const int idle_count = argc > 2 ? std::max(0, std::atoi(argv[2])) : 1000;
  auto& processes = qp::platform::linux_stand_in::process_info();
  const IdleProcesses idle(idle_count);
  // Every idle process has started once its stat file names sleep.
  for (int waited = 0; waited < 1000; ++waited) {
    std::ifstream comm("/proc/" + std::to_string(idle.a_child()) + "/comm");
    std::string name;
    if (comm >> name && name == "sleep") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  std::size_t pid_count = 0, records = 0, entries = 0, ps_lines = 0;
  std::printf("running-apps process walk over /proc, %d rounds, %zu idle processes started\n",
              rounds, idle.count());
  report(
      "pid list (proc_listallpids)", rounds,
      [&] { pid_count = qp::list_all_pids(processes).size(); },
      [&] { return std::string(std::to_string(pid_count) + " pids"); });
  report(
      "full walk (records, paths, footprints, fold)", rounds,
      [&] { entries = qp::fold_processes({}, processes).size(); },
      [&] { return std::string(std::to_string(entries) + " entries listed"); });
  report(
      "ps -eo pid,ppid,uid,rss (fork, exec, read)", rounds, [&] { ps_lines = run_ps(); },
      [&] { return std::string(std::to_string(ps_lines) + " processes"); });

  // Force quit's check of parents: the two chains it needs, beside the map of
  // every process's parent that it once built.
  const std::int32_t own = processes.own_pid();
  bool related = false;
  report(
      "parent map of every process (the former check)", rounds,
      [&] {
        qp::ParentMap parents;
        for (std::int32_t pid : qp::list_all_pids(processes)) {
          if (auto info = processes.bsd_info(pid)) parents[pid] = info->ppid;
        }
        records = parents.size();
      },
      [&] { return std::string(std::to_string(records) + " complete records"); });
  report(
      "check of parents, an unrelated process", rounds,
      [&] { related = qp::is_related_process(idle.detached(), own, processes); },
      [&] { return std::string(related ? "related (unexpected)" : "unrelated"); });
  report(
      "check of parents, a child of the benchmark", rounds,
      [&] { related = qp::is_related_process(idle.a_child(), own, processes); },
      [&] { return std::string(related ? "related" : "unrelated (unexpected)"); });

  // The whole command bodies in-process, with this machine's workspace: the
  // display's client windows and their desktop entries, then the walk.
  const auto& ports = qp::platform::system_ports();
  std::size_t applications = 0;
  report(
      "workspace applications (X11 + desktop entries)", rounds,
      [&] {
        auto listed = qp::running_applications(ports);
        applications = listed ? listed->size() : 0;
      },
      [&] { return std::string(std::to_string(applications) + " applications"); });
  std::string session = "";
  report(
      "session's own processes (X11 + sockets)", rounds,
      [&] {
        auto pids = ports.workspace.session_processes();
        session = pids ? std::to_string(pids->size()) + " processes" : "failed: " + pids.error();
      },
      [&] { return std::string(session); });
  report(
      "list_apps in-process (workspace + walk)", rounds,
      [&] {
        auto all = qp::list_apps(ports);
        entries = all ? all->size() : 0;
      },
      [&] { return std::string(std::to_string(entries) + " entries listed"); });
  std::string outcome;
  report(
      "force_quit process road, stale start (all checks)", rounds,
      [&] {
        outcome = answer_of(qp::force_quit(ports, idle.detached(), qp::AppKind::Process, "", 1));
      },
      [&] { return std::string(outcome); });

  cpu_beside_plain_reader(ports, std::max(rounds, 50));

  auto listed = qp::list_apps(ports);
  std::printf("list_apps on this machine: %s\n",
              listed ? ("answered " + std::to_string(listed->size()) + " entries").c_str()
                     : ("rejected " + qp::command_error_to_json(listed.error()).dump()).c_str());

  silent_display_figures(std::min(rounds, 3));
  return 0;
}
