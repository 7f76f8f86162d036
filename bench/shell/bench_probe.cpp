#include "bench_probe.hpp"

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "shell/gtk/gobject_util.hpp"

namespace qp::bench {

namespace {

struct Probe {
  std::string label;
  std::function<void(const std::string&, const std::string&)> on_stage;
};

std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> out;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return out;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    out[pid] = parent;
  }
  closedir(proc);
  return out;
}

std::vector<pid_t> tree(pid_t root) {
  const auto all = parents();
  std::vector<pid_t> members{root};
  for (std::size_t i = 0; i < members.size(); ++i) {
    for (const auto& [pid, parent] : all) {
      if (parent == members[i]) members.push_back(pid);
    }
  }
  return members;
}

}  // namespace

void add_page_probe(shell::Window& window,
                    std::function<void(const std::string&, const std::string&)> on_stage) {
  auto handle = window.native_window_handle();
  if (!handle || *handle == nullptr) return;
  GtkWidget* child = gtk_bin_get_child(static_cast<GtkBin*>(*handle));
  auto* view = shell::gtk::as<WebKitWebView>(child);
  auto* probe = new Probe{window.label(), std::move(on_stage)};  // lives for the run
  // Only signals: a change to the page's user content at this point would
  // make WebKit give the page a web process of its own.
  shell::gtk::connect(
      view, "load-changed",
      +[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* p = static_cast<Probe*>(data);
        if (event == WEBKIT_LOAD_COMMITTED) p->on_stage(p->label, "committed");
        if (event == WEBKIT_LOAD_FINISHED) p->on_stage(p->label, "loaded");
      },
      probe);
}

TreeMemory tree_memory(pid_t root) {
  TreeMemory total;
  for (const pid_t pid : tree(root)) {
    const std::string dir = "/proc/" + std::to_string(pid);
    std::string name;
    std::getline(std::ifstream(dir + "/comm"), name);
    std::ifstream rollup(dir + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
      if (line.starts_with("Pss:")) total.pss_kb += std::atol(line.c_str() + 4);
      if (!line.starts_with("Pss_Anon:")) continue;
      const long anon = std::atol(line.c_str() + 9);
      total.pss_anon_kb += anon;
      if (pid == root) total.root_anon_kb += anon;
      // The kernel keeps 15 characters of "WebKitWebProcess".
      if (name.starts_with("WebKitWebProces")) total.web_anon_kb += anon;
    }
  }
  return total;
}

int tree_size(pid_t root) { return static_cast<int>(tree(root).size()); }

double monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  const auto rank =
      static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
  return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

}  // namespace qp::bench
