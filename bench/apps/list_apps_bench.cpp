// The process walk of the running-apps list over this machine's /proc, beside
// `ps -eo pid,ppid,uid,rss` in the same run, and the whole list with this
// machine's display (DISPLAY). Prints figures; never fails on a slow machine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "commands/process_tree.hpp"
#include "commands/running_apps.hpp"
#include "platform/linux/stand_ins.hpp"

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
  std::printf("%-44s min %8.3f ms  median %8.3f ms  p99 %8.3f ms  max %8.3f ms  %s\n", what.c_str(),
              f.min, f.median, f.p99, f.max, extra.c_str());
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

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  auto& processes = qp::platform::linux_stand_in::process_info();

  std::vector<double> pid_list, parent_map, walk, ps;
  std::size_t pid_count = 0, records = 0, entries = 0, ps_lines = 0;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    pid_count = qp::list_all_pids(processes).size();
    pid_list.push_back(ms_since(start));

    start = Clock::now();
    records = qp::build_parent_map(processes).size();
    parent_map.push_back(ms_since(start));

    start = Clock::now();
    entries = qp::fold_processes({}, processes).size();
    walk.push_back(ms_since(start));

    start = Clock::now();
    ps_lines = run_ps();
    ps.push_back(ms_since(start));
  }

  std::printf("running-apps process walk over /proc, %d rounds\n", rounds);
  print("pid list (proc_listallpids)", summarise(pid_list), std::to_string(pid_count) + " pids");
  print("parent map (force quit's walk)", summarise(parent_map),
        std::to_string(records) + " complete records");
  print("full walk (records, paths, footprints, fold)", summarise(walk),
        std::to_string(entries) + " entries listed");
  print("ps -eo pid,ppid,uid,rss (fork, exec, read)", summarise(ps),
        std::to_string(ps_lines) + " processes");

  // The whole command body in-process, with this machine's workspace: the
  // display's client windows and their desktop entries, then the walk.
  const auto& ports = qp::platform::system_ports();
  std::vector<double> workspace, whole;
  std::size_t applications = 0;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    auto listed = qp::running_applications(ports);
    workspace.push_back(ms_since(start));
    applications = listed ? listed->size() : 0;
    start = Clock::now();
    auto all = qp::list_apps(ports);
    entries = all ? all->size() : 0;
    whole.push_back(ms_since(start));
  }
  print("workspace applications (X11 + desktop entries)", summarise(workspace),
        std::to_string(applications) + " applications");
  print("list_apps in-process (workspace + walk)", summarise(whole),
        std::to_string(entries) + " entries listed");

  auto listed = qp::list_apps(qp::platform::system_ports());
  std::printf("list_apps on this machine: %s\n",
              listed ? ("answered " + std::to_string(listed->size()) + " entries").c_str()
                     : ("rejected " + qp::command_error_to_json(listed.error()).dump()).c_str());
  return 0;
}
