// Start-up of the whole program, from exec to the panel page's first script,
// and the memory (PSS) of its process tree once the three pages have loaded.
// Each run is a fresh process with an empty home.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_probe.hpp"
#include "config/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "lib/startup.hpp"
#include "platform/ports.hpp"
#include "shell/gtk/gtk_builder.hpp"

namespace {

constexpr int kRuns = 7;
constexpr const char* kStartVariable = "QP_BENCH_EXEC_MS";

struct Figures {
  std::map<std::string, double> committed;
  double first_command = 0;  // the panel page's first command: its own code runs
  std::map<std::string, double> loaded;
  long pss_kb = 0;
  int processes = 0;
  qp::shell::AppHandle app;
};

// The program's own start-up, observed: the same registrations, context and
// setup hook as the executable, with a probe in each page.
int child(double exec_ms) {
  auto builder = qp::shell::gtk::make_builder();
  qp::register_app(*builder);
  Figures figures;
  builder->on_setup([&](qp::shell::AppHandle app) {
    figures.app = app;
    for (const auto& window : app->windows()) {
      qp::bench::add_page_probe(*window, [&](const std::string& label, const std::string& stage) {
        const double at = qp::bench::monotonic_ms() - exec_ms;
        auto& record = stage == "loaded" ? figures.loaded : figures.committed;
        record.emplace(label, at);
        if (stage != "loaded" || figures.loaded.size() != 3) return;
        // Let the pages finish their first work (the panel's first refresh), then measure.
        g_timeout_add(
            1500,
            +[](gpointer data) -> gboolean {
              auto* f = static_cast<Figures*>(data);
              f->pss_kb = qp::bench::tree_pss_kb(getpid());
              f->processes = qp::bench::tree_size(getpid());
              f->app->request_exit(0);
              return G_SOURCE_REMOVE;
            },
            &figures);
      });
    }
    qp::setup_app(app);
  });
  builder->on_invoke([&](qp::shell::CommandCall& call) {
    if (figures.first_command == 0 && call.webview && call.webview->label == "panel") {
      figures.first_command = qp::bench::monotonic_ms() - exec_ms;
    }
    return qp::handle_invoke(qp::platform::system_ports(), call);
  });
  auto context = qp::build_context_on_thread(qp::kConfigThreadStackBytes, [] {
    return qp::config::generate_context(qp::config::embedded_assets());
  });
  if (!context) return 2;
  auto application = builder->build(std::move(*context));
  if (!application) return 3;
  (*application)->run();
  std::printf("%.1f %.1f %.1f %.1f %.1f %ld %d\n", figures.committed["panel"],
              figures.first_command, figures.loaded["panel"], figures.loaded["welcome"],
              figures.loaded["settings"], figures.pss_kb, figures.processes);
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--child") {
    return child(std::atof(std::getenv(kStartVariable)));
  }
  if (std::getenv("DISPLAY") == nullptr) {
    std::printf("shell start-up: skipped (no display)\n");
    return 0;
  }
  std::vector<double> first;
  std::vector<double> command;
  std::vector<double> panel_loaded;
  std::vector<double> all_loaded;
  std::vector<double> pss;
  int processes = 0;
  for (int run = 0; run < kRuns; ++run) {
    const auto home = std::filesystem::temp_directory_path() /
                      ("qp-bench-" + std::to_string(getpid()) + "-" + std::to_string(run));
    std::filesystem::create_directories(home);
    int out[2];
    if (pipe(out) != 0) return 1;
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
      setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
      unsetenv("QP_OPEN_PANEL");
      setenv(kStartVariable, std::to_string(qp::bench::monotonic_ms()).c_str(), 1);
      execl("/proc/self/exe", argv[0], "--child", nullptr);
      _exit(127);
    }
    close(out[1]);
    std::string line;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0)
      line.append(buffer, static_cast<std::size_t>(got));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::filesystem::remove_all(home);
    double f = 0, c = 0, p = 0, w = 0, s = 0;
    long k = 0;
    int n = 0;
    if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %ld %d", &f, &c, &p, &w, &s, &k, &n) != 7) {
      std::printf("run %d failed: %s\n", run, line.c_str());
      continue;
    }
    first.push_back(f);
    command.push_back(c);
    panel_loaded.push_back(p);
    all_loaded.push_back(std::max({p, w, s}));
    pss.push_back(static_cast<double>(k));
    processes = n;
  }
  using qp::bench::percentile;
  std::printf("shell start-up over %zu runs (median, min, max):\n", first.size());
  std::printf(
      "  exec -> panel page's first script (document committed, the shell's script "
      "runs at its start): %.0f ms (%.0f..%.0f)\n",
      percentile(first, 50), percentile(first, 0), percentile(first, 100));
  std::printf("  exec -> the panel page's first command (its own module runs): %.0f ms\n",
              percentile(command, 50));
  std::printf("  exec -> panel page loaded:         %.0f ms\n", percentile(panel_loaded, 50));
  std::printf("  exec -> all three pages loaded:    %.0f ms\n", percentile(all_loaded, 50));
  std::printf(
      "  PSS of the process tree (%d processes), three pages loaded: %.1f MiB (%.1f..%.1f)\n",
      processes, percentile(pss, 50) / 1024, percentile(pss, 0) / 1024,
      percentile(pss, 100) / 1024);
  return 0;
}
