// Start-up of the whole program, from exec to the panel page's commit (the
// shell sees the document start to load) and on to its first command, and the
// memory of its process tree once the three pages have loaded, measured side
// by side with three blank related web views (the floor that WebKit itself
// costs), in all and by owner (each library, the fonts, the engine's
// allocators and compiled code, ...), and once more with the JavaScript
// engine's JIT off to size its part. Each run is a fresh process with an
// empty home; the program and the blank views take turns. The program's runs
// are ordinary starts, with the welcome already recorded as seen: on a first
// run the welcome window is shown, which three hidden blank views cannot be
// compared with. Then the start beside a NetworkManager mock that answers and
// one that is stopped: when the panel's rows are drawn and how long a command
// holds the main thread (`--network-manager` runs only those).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_probe.hpp"
#include "config/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "lib/startup.hpp"
#include "platform/network_manager_mock.hpp"
#include "platform/ports.hpp"
#include "shell/gtk/gobject_util.hpp"
#include "shell/gtk/gtk_builder.hpp"
#include "shell/gtk/web_view_setup.hpp"

namespace {

constexpr int kRuns = 7;
constexpr const char* kStartVariable = "QP_BENCH_EXEC_MS";
// After the last page has loaded, time for the pages' first work (the panel's
// first refresh) before the memory is read.
constexpr guint kSettleMs = 1500;
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

using Owners = std::map<std::string, qp::bench::OwnerMemory>;

// What the program and the blank views both read once their pages have
// settled.
struct Reading {
  qp::bench::TreeMemory memory;
  Owners owners;
  int processes = 0;
};

Reading read_tree() {
  return {qp::bench::tree_memory(getpid()), qp::bench::memory_by_owner(getpid()),
          qp::bench::tree_size(getpid())};
}

struct Figures {
  std::map<std::string, double> committed;
  double first_command = kMissing;  // none before the memory was read: missing
  std::map<std::string, double> loaded;
  Reading reading;
  qp::shell::AppHandle app;
};

// One line of figures, then one "owner\t<process owner>\t<PSS kB>\t<anonymous kB>"
// line per owner.
void print_memory_lines(double committed, double first_command, double panel_loaded,
                        double welcome_loaded, double settings_loaded, const Reading& reading) {
  const auto& memory = reading.memory;
  std::printf("%.1f %.1f %.1f %.1f %.1f %ld %ld %ld %ld %d\n", committed, first_command,
              panel_loaded, welcome_loaded, settings_loaded, memory.pss_kb, memory.pss_anon_kb,
              memory.root_anon_kb, memory.web_anon_kb, reading.processes);
  for (const auto& [owner, kb] : reading.owners) {
    std::printf("owner\t%s\t%ld\t%ld\n", owner.c_str(), kb.pss_kb, kb.anon_kb);
  }
  std::fflush(stdout);
}

// A command as the program handles it; an observer calls it once.
using HandleCommand = std::function<bool()>;
using CommandObserver =
    std::function<bool(qp::shell::CommandCall& call, const HandleCommand& handle)>;

// The executable's start-up and run, with the same registrations, context and
// setup hook: `observe_setup` sees the application first, `observe_command`
// each command. 0 once the run has ended; 2 or 3 when the context or the
// application could not be built.
int run_observed_program(const qp::shell::SetupHandler& observe_setup,
                         const CommandObserver& observe_command) {
  auto builder = qp::shell::gtk::make_builder();
  const auto state = std::make_shared<qp::AppState>();
  qp::register_app(*builder, qp::platform::system_ports(), state);
  builder->on_setup([&](qp::shell::AppHandle app) {
    observe_setup(app);
    qp::setup_app(app, state->panel);
  });
  builder->on_invoke([&](qp::shell::CommandCall& call) {
    return observe_command(
        call, [&] { return qp::handle_invoke(qp::platform::system_ports(), *state, call); });
  });
  auto context = qp::build_context_on_thread(qp::kConfigThreadStackBytes, [] {
    return qp::config::generate_context(qp::config::embedded_assets());
  });
  if (!context) return 2;
  auto application = builder->build(std::move(*context));
  if (!application) return 3;
  (*application)->run();
  return 0;
}

// The program's own start-up, observed: the same registrations, context and
// setup hook as the executable, with a probe in each page.
int program_child(double exec_ms) {
  Figures figures;
  const auto observe_setup = [&](qp::shell::AppHandle app) {
    figures.app = app;
    for (const auto& window : app->windows()) {
      qp::bench::add_page_probe(*window, [&](const std::string& label, const std::string& stage) {
        const double at = qp::bench::monotonic_ms() - exec_ms;
        auto& record = stage == "loaded" ? figures.loaded : figures.committed;
        record.emplace(label, at);
        if (stage != "loaded" || figures.loaded.size() != 3) return;
        g_timeout_add(
            kSettleMs,
            +[](gpointer data) -> gboolean {
              auto* f = static_cast<Figures*>(data);
              f->reading = read_tree();
              f->app->request_exit(0);
              return G_SOURCE_REMOVE;
            },
            &figures);
      });
    }
  };
  const auto observe_command = [&](qp::shell::CommandCall& call, const HandleCommand& handle) {
    if (std::isnan(figures.first_command) && call.webview && call.webview->label == "panel") {
      figures.first_command = qp::bench::monotonic_ms() - exec_ms;
    }
    return handle();
  };
  if (const int status = run_observed_program(observe_setup, observe_command); status != 0) {
    return status;
  }
  print_memory_lines(figures.committed["panel"], figures.first_command, figures.loaded["panel"],
                     figures.loaded["welcome"], figures.loaded["settings"], figures.reading);
  std::_Exit(0);
}

// Resolves once the panel's rows are in its document and a frame with them
// has been drawn.
constexpr const char* kRowsDrawn = R"(
  return await new Promise((resolve) => {
    const look = () => document.querySelector(".settings-list > *")
      ? requestAnimationFrame(() => resolve(true))
      : setTimeout(look, 10);
    look();
  });)";
constexpr guint kServiceRunLimitMs = 120'000;

// What a start beside a system service shows: when the panel page loaded and
// its rows were drawn (from exec), how long the capabilities command held the
// main thread, and the longest hold of any command with its name.
struct ServiceFigures {
  double loaded = kMissing;
  double rows = kMissing;
  double capabilities = kMissing;
  double longest = 0;
  std::string longest_name = "none";
  qp::shell::AppHandle app;
};

// Ends the run `ms` from now.
void end_run_after(guint ms, ServiceFigures& figures) {
  g_timeout_add(
      ms,
      +[](gpointer data) -> gboolean {
        static_cast<ServiceFigures*>(data)->app->request_exit(0);
        return G_SOURCE_REMOVE;
      },
      &figures);
}

// The program's start with its panel opened, ended once the rows are drawn
// and the first refresh's commands have had time to come.
int service_child(double exec_ms) {
  ServiceFigures figures;
  const auto observe_setup = [&](qp::shell::AppHandle app) {
    figures.app = app;
    const auto panel = app->find_window("panel");
    if (panel) {
      qp::bench::add_page_probe(*panel, [&, panel](const std::string&, const std::string& stage) {
        if (stage != "loaded" || !std::isnan(figures.loaded)) return;
        figures.loaded = qp::bench::monotonic_ms() - exec_ms;
        qp::bench::run_in_page(*panel, kRowsDrawn, [&](bool drawn) {
          if (drawn) figures.rows = qp::bench::monotonic_ms() - exec_ms;
          end_run_after(kSettleMs, figures);
        });
      });
    }
    end_run_after(kServiceRunLimitMs, figures);
  };
  const auto observe_command = [&](qp::shell::CommandCall& call, const HandleCommand& handle) {
    const std::string name = call.name;
    const double start = qp::bench::monotonic_ms();
    const bool handled = handle();
    const double held = qp::bench::monotonic_ms() - start;
    if (name == "capabilities" && std::isnan(figures.capabilities)) figures.capabilities = held;
    if (held > figures.longest) {
      figures.longest = held;
      figures.longest_name = name;
    }
    return handled;
  };
  if (const int status = run_observed_program(observe_setup, observe_command); status != 0) {
    return status;
  }
  std::printf("%.1f %.1f %.1f %.1f %s\n", figures.loaded, figures.rows, figures.capabilities,
              figures.longest, figures.longest_name.c_str());
  std::fflush(stdout);
  std::_Exit(0);
}

struct BlankRun {
  int loaded = 0;
  Reading reading;
};

// Three hidden windows with related web views (one web process, as the
// program's) set up with the program's context, settings and kind of data
// manager, each showing an empty document: what WebKit itself costs the
// program, so that the difference is what the shell and its pages add.
int blank_child() {
  gtk_init(nullptr, nullptr);
  BlankRun run;
  // The program's WebKit configuration: its context's cache model, its view
  // settings and a data manager that keeps its data under the home.
  const std::string data_dir = std::string(g_get_user_data_dir()) + "/blank";
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/blank";
  auto website_data = qp::glib::GObjectPtr<WebKitWebsiteDataManager>::adopt(
      webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                      "base-cache-directory", cache_dir.c_str(), nullptr));
  const auto context = qp::shell::gtk::new_web_context(website_data.get());
  const auto settings = qp::shell::gtk::new_view_settings();
  using qp::shell::gtk::as;
  WebKitWebView* first = nullptr;
  for (int i = 0; i < 3; ++i) {
    auto* view =
        first == nullptr
            ? as<WebKitWebView>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                             "settings", settings.get(), nullptr))
            : as<WebKitWebView>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first,
                                             "settings", settings.get(), nullptr));
    if (first == nullptr) first = view;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(as<GtkContainer>(window), as<GtkWidget>(view));
    gtk_widget_realize(window);
    qp::shell::gtk::connect(
        view, "load-changed",
        +[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
          auto* r = static_cast<BlankRun*>(data);
          if (event != WEBKIT_LOAD_FINISHED || ++r->loaded != 3) return;
          g_timeout_add(
              kSettleMs,
              +[](gpointer blank) -> gboolean {
                auto* b = static_cast<BlankRun*>(blank);
                b->reading = read_tree();
                gtk_main_quit();
                return G_SOURCE_REMOVE;
              },
              r);
        },
        &run);
    webkit_web_view_load_html(view, "<!doctype html><html><body></body></html>", "about:blank");
  }
  gtk_main();
  print_memory_lines(0, 0, 0, 0, 0, run.reading);
  std::_Exit(0);
}

struct Sample {
  double committed = 0, first_command = 0, panel_loaded = 0, welcome_loaded = 0,
         settings_loaded = 0;
  Reading reading;
};

using Variables = std::vector<std::pair<const char*, const char*>>;

// Runs this executable once more as a fresh process with an empty home and
// `variables` added to its environment; answers what it printed.
std::string child_output(const char* self, const char* mode, int run, const Variables& variables) {
  const auto home = std::filesystem::temp_directory_path() /
                    ("qp-bench-" + std::to_string(getpid()) + "-" + mode + std::to_string(run));
  std::filesystem::create_directories(home);
  if (std::string(mode) != "--blank") {
    const auto data = home / "data" / "fun.quibblepad.app";
    std::filesystem::create_directories(data);
    std::ofstream(data / "quibblepad.json") << R"({"welcomeSeen": true})";
  }
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    unsetenv("QP_OPEN_PANEL");
    for (const auto& [name, value] : variables) setenv(name, value, 1);
    setenv(kStartVariable, std::to_string(qp::bench::monotonic_ms()).c_str(), 1);
    execl("/proc/self/exe", self, mode, nullptr);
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
  return line;
}

bool run_child(const char* self, const char* mode, int run, Sample& sample,
               const Variables& variables = {}) {
  const std::string line = child_output(self, mode, run, variables);
  char command[32] = {};
  const int fields =
      std::sscanf(line.c_str(), "%lf %31s %lf %lf %lf %ld %ld %ld %ld %d", &sample.committed,
                  command, &sample.panel_loaded, &sample.welcome_loaded, &sample.settings_loaded,
                  &sample.reading.memory.pss_kb, &sample.reading.memory.pss_anon_kb,
                  &sample.reading.memory.root_anon_kb, &sample.reading.memory.web_anon_kb,
                  &sample.reading.processes);
  if (fields != 10) {
    std::printf("%s run %d failed: %s\n", mode, run, line.c_str());
    return false;
  }
  sample.first_command = std::strtod(command, nullptr);  // "nan" when there was none
  std::istringstream lines(line);
  for (std::string entry; std::getline(lines, entry);) {
    if (!entry.starts_with("owner\t")) continue;
    const auto anon_tab = entry.rfind('\t');
    const auto pss_tab = entry.rfind('\t', anon_tab - 1);
    sample.reading.owners[entry.substr(6, pss_tab - 6)] = {std::atol(entry.c_str() + pss_tab + 1),
                                                           std::atol(entry.c_str() + anon_tab + 1)};
  }
  return true;
}

double mib(double kb) { return kb / 1024; }

constexpr int kServiceRuns = 3;
constexpr double kRowsGoalMs = 3000;  // from the panel page's load
constexpr double kHoldGoalMs = 2000;  // the longest limit of a system service

// Starts beside a NetworkManager that answers, then beside one stopped where
// it stands (its name held on the bus, no call answered, as a hung one): how
// long the panel stays without rows and how long a command holds the main
// thread.
void print_network_manager_runs(const char* self) {
  for (const bool stopped : {false, true}) {
    qp::testing::NetworkManagerMock network_manager;
    network_manager.mock("AddWiFiDevice", {"'wlan0'", "'wlan0'", "uint32 30"});
    if (stopped) network_manager.freeze();
    std::vector<double> loaded, rows_after_load, capabilities, longest;
    std::map<std::string, int> longest_names;
    int missing_rows = 0;
    for (int run = 0; run < kServiceRuns; ++run) {
      const std::string line = child_output(
          self, "--service", run,
          {{"DBUS_SYSTEM_BUS_ADDRESS", network_manager.address().c_str()}, {"QP_OPEN_PANEL", "1"}});
      double figures[4] = {};
      char name[64] = {};
      if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %63s", &figures[0], &figures[1], &figures[2],
                      &figures[3], name) != 5) {
        std::printf("--service run %d failed: %s\n", run, line.c_str());
        continue;
      }
      loaded.push_back(figures[0]);
      if (std::isnan(figures[1])) {
        ++missing_rows;
      } else {
        rows_after_load.push_back(figures[1] - figures[0]);
      }
      capabilities.push_back(figures[2]);
      longest.push_back(figures[3]);
      ++longest_names[name];
    }
    if (loaded.empty()) continue;
    using qp::bench::percentile;
    std::string names;
    for (const auto& [name, count] : longest_names) {
      names += (names.empty() ? "" : ", ") + name + " in " + std::to_string(count);
    }
    const bool rows_met = missing_rows == 0 && percentile(rows_after_load, 100) <= kRowsGoalMs;
    const bool hold_met = percentile(longest, 100) <= kHoldGoalMs * 1.1;
    std::printf(
        "  NetworkManager %s (%zu runs, median, min..max):\n"
        "    exec -> panel page loaded: %.0f ms (%.0f..%.0f)\n"
        "    panel page loaded -> its rows drawn: %.0f ms (%.0f..%.0f), %d runs without rows; "
        "goal (every run) <= %.0f ms: %s\n"
        "    capabilities held the main thread: %.0f ms (%.0f..%.0f)\n"
        "    longest hold of the main thread by one command: %.0f ms (%.0f..%.0f; %s); goal "
        "(every run) <= %.0f ms, a tenth over for the engine's own work: %s\n",
        stopped ? "stopped (SIGSTOP before the program starts)" : "answering", loaded.size(),
        percentile(loaded, 50), percentile(loaded, 0), percentile(loaded, 100),
        rows_after_load.empty() ? kMissing : percentile(rows_after_load, 50),
        rows_after_load.empty() ? kMissing : percentile(rows_after_load, 0),
        rows_after_load.empty() ? kMissing : percentile(rows_after_load, 100), missing_rows,
        kRowsGoalMs, rows_met ? "met" : "MISSED", percentile(capabilities, 50),
        percentile(capabilities, 0), percentile(capabilities, 100), percentile(longest, 50),
        percentile(longest, 0), percentile(longest, 100), names.c_str(), kHoldGoalMs,
        hold_met ? "met" : "MISSED");
    std::fflush(stdout);
  }
}

// Each owner's figures over the runs, an owner a run lacks counting 0 there.
struct OwnerRuns {
  std::vector<double> pss, anon;
};
void add_owners(std::map<std::string, OwnerRuns>& into, const Owners& run, int runs_before) {
  for (const auto& [owner, kb] : run) {
    auto& runs = into[owner];
    runs.pss.resize(static_cast<std::size_t>(runs_before), 0.0);
    runs.anon.resize(static_cast<std::size_t>(runs_before), 0.0);
    runs.pss.push_back(static_cast<double>(kb.pss_kb));
    runs.anon.push_back(static_cast<double>(kb.anon_kb));
  }
}

// Each owner's PSS and private anonymous memory in the program's tree beside
// the blank views' (medians over the runs), the largest differences first,
// every owner that differs by a quarter MiB or more on its own line and the
// rest summed, so that what the pages add is accounted for owner by owner.
void print_owners(std::map<std::string, OwnerRuns> program, std::map<std::string, OwnerRuns> blank,
                  int program_runs, int blank_runs) {
  struct Row {
    std::string owner;
    double pss, blank_pss, anon, blank_anon;
  };
  const auto median = [](std::vector<double> runs, int count) {
    runs.resize(static_cast<std::size_t>(count), 0.0);
    return qp::bench::percentile(runs, 50);
  };
  for (const auto& [owner, _] : blank) program[owner];
  std::vector<Row> rows;
  for (const auto& [owner, runs] : program) {
    const auto& floor = blank[owner];
    rows.push_back({owner, median(runs.pss, program_runs), median(floor.pss, blank_runs),
                    median(runs.anon, program_runs), median(floor.anon, blank_runs)});
  }
  const auto weight = [](const Row& r) {
    return std::max(std::abs(r.pss - r.blank_pss), std::abs(r.anon - r.blank_anon));
  };
  std::ranges::sort(rows, [&](const Row& a, const Row& b) { return weight(a) > weight(b); });
  std::printf(
      "  by owner, program against the blank views (medians per owner, MiB): PSS program "
      "blank difference | private anonymous program blank difference\n");
  const auto print_row = [](const char* name, double pss, double blank_pss, double anon,
                            double blank_anon) {
    std::printf("    %-58s %6.1f %6.1f %+6.1f | %6.1f %6.1f %+6.1f\n", name, mib(pss),
                mib(blank_pss), mib(pss - blank_pss), mib(anon), mib(blank_anon),
                mib(anon - blank_anon));
  };
  Row rest{"", 0, 0, 0, 0};
  int rest_count = 0;
  for (const auto& row : rows) {
    if (weight(row) >= 256) {
      print_row(row.owner.c_str(), row.pss, row.blank_pss, row.anon, row.blank_anon);
      continue;
    }
    rest.pss += row.pss;
    rest.blank_pss += row.blank_pss;
    rest.anon += row.anon;
    rest.blank_anon += row.blank_anon;
    ++rest_count;
  }
  const std::string rest_name = "the other " + std::to_string(rest_count) + " owners";
  print_row(rest_name.c_str(), rest.pss, rest.blank_pss, rest.anon, rest.blank_anon);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--program") {
    return program_child(std::atof(std::getenv(kStartVariable)));
  }
  if (argc > 1 && std::string(argv[1]) == "--blank") return blank_child();
  if (argc > 1 && std::string(argv[1]) == "--service") {
    return service_child(std::atof(std::getenv(kStartVariable)));
  }
  if (std::getenv("DISPLAY") == nullptr) {
    std::printf("shell start-up: skipped (no display)\n");
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--network-manager") {
    std::printf("shell start-up beside NetworkManager:\n");
    print_network_manager_runs(argv[0]);
    return 0;
  }
  std::vector<double> committed, command_after_commit, panel_loaded, all_loaded, pss, anon;
  std::vector<double> blank_pss, blank_anon;
  std::map<std::string, OwnerRuns> owners, blank_owners;
  std::vector<double> root_anon, web_anon, blank_root_anon, blank_web_anon;
  // The program once more with JavaScriptCore's JIT off (an engine option
  // the web process reads from its environment, not a setting of the
  // program): the difference sizes what the JIT holds of the pages' memory.
  std::vector<double> jitless_pss, jitless_anon, jitless_web_anon;
  int missing_commands = 0, processes = 0, blank_processes = 0, program_runs = 0;
  for (int run = 0; run < kRuns; ++run) {
    Sample program;
    if (run_child(argv[0], "--program", run, program)) {
      ++program_runs;
      committed.push_back(program.committed);
      if (std::isnan(program.first_command)) {
        ++missing_commands;
      } else {
        command_after_commit.push_back(program.first_command - program.committed);
      }
      panel_loaded.push_back(program.panel_loaded);
      all_loaded.push_back(
          std::max({program.panel_loaded, program.welcome_loaded, program.settings_loaded}));
      pss.push_back(static_cast<double>(program.reading.memory.pss_kb));
      anon.push_back(static_cast<double>(program.reading.memory.pss_anon_kb));
      root_anon.push_back(static_cast<double>(program.reading.memory.root_anon_kb));
      web_anon.push_back(static_cast<double>(program.reading.memory.web_anon_kb));
      processes = program.reading.processes;
      add_owners(owners, program.reading.owners, program_runs - 1);
    }
    Sample jitless;
    if (run_child(argv[0], "--program", run, jitless, {{"JSC_useJIT", "false"}})) {
      jitless_pss.push_back(static_cast<double>(jitless.reading.memory.pss_kb));
      jitless_anon.push_back(static_cast<double>(jitless.reading.memory.pss_anon_kb));
      jitless_web_anon.push_back(static_cast<double>(jitless.reading.memory.web_anon_kb));
    }
    Sample blank;
    if (run_child(argv[0], "--blank", run, blank)) {
      blank_pss.push_back(static_cast<double>(blank.reading.memory.pss_kb));
      blank_anon.push_back(static_cast<double>(blank.reading.memory.pss_anon_kb));
      blank_root_anon.push_back(static_cast<double>(blank.reading.memory.root_anon_kb));
      blank_web_anon.push_back(static_cast<double>(blank.reading.memory.web_anon_kb));
      add_owners(blank_owners, blank.reading.owners, static_cast<int>(blank_pss.size()) - 1);
      blank_processes = blank.reading.processes;
    }
  }
  using qp::bench::percentile;
  const auto range = [](const std::vector<double>& v) {
    return std::make_tuple(percentile(v, 50), percentile(v, 0), percentile(v, 100));
  };
  std::printf("shell start-up over %d runs (median, min..max):\n", program_runs);
  {
    const auto [m, lo, hi] = range(committed);
    std::printf(
        "  exec -> panel page committed (load-committed seen by the shell): %.0f ms (%.0f..%.0f)\n",
        m, lo, hi);
  }
  // A run without a command counts as late as can be in the verdict.
  constexpr double kCommandGoalMs = 250;
  std::vector<double> every_run = command_after_commit;
  every_run.insert(every_run.end(), static_cast<std::size_t>(missing_commands),
                   std::numeric_limits<double>::infinity());
  const long late = std::ranges::count_if(every_run, [](double ms) { return ms > kCommandGoalMs; });
  const bool command_goal_met = !every_run.empty() && percentile(every_run, 50) <= kCommandGoalMs;
  if (command_after_commit.empty()) {
    std::printf("  panel page committed -> its first command: none in any run; goal: MISSED\n");
  } else {
    const auto [m, lo, hi] = range(command_after_commit);
    std::printf(
        "  panel page committed -> its first command: %.0f ms (%.0f..%.0f) over %zu runs; %ld "
        "of %zu runs later than %.0f ms, %d of them without a command before the memory was "
        "read; goal (median of all runs) <= %.0f ms: %s\n",
        m, lo, hi, command_after_commit.size(), late, every_run.size(), kCommandGoalMs,
        missing_commands, kCommandGoalMs, command_goal_met ? "met" : "MISSED");
  }
  std::printf("  exec -> panel page loaded:         %.0f ms\n", percentile(panel_loaded, 50));
  std::printf("  exec -> all three pages loaded:    %.0f ms\n", percentile(all_loaded, 50));
  std::printf(
      "  ordinary start, process tree with three pages loaded (%d processes): PSS %.1f MiB "
      "(%.1f..%.1f), "
      "private anonymous PSS %.1f MiB\n",
      processes, mib(percentile(pss, 50)), mib(percentile(pss, 0)), mib(percentile(pss, 100)),
      mib(percentile(anon, 50)));
  const auto print_parts = [](const std::vector<double>& all, const std::vector<double>& root,
                              const std::vector<double>& web) {
    std::vector<double> rest;
    for (std::size_t i = 0; i < all.size(); ++i) rest.push_back(all[i] - root[i] - web[i]);
    std::printf(
        "    private anonymous PSS by process (medians): own process %.1f MiB, web process "
        "%.1f MiB, the rest (network process) %.1f MiB\n",
        mib(percentile(root, 50)), mib(percentile(web, 50)), mib(percentile(rest, 50)));
  };
  print_parts(anon, root_anon, web_anon);
  if (!jitless_pss.empty()) {
    std::printf(
        "  the same start with JavaScriptCore's JIT off (JSC_useJIT=false, for this measurement "
        "only): PSS %.1f MiB, private anonymous PSS %.1f MiB (web process %.1f MiB); the JIT's "
        "part: PSS %.1f MiB, private anonymous %.1f MiB\n",
        mib(percentile(jitless_pss, 50)), mib(percentile(jitless_anon, 50)),
        mib(percentile(jitless_web_anon, 50)),
        mib(percentile(pss, 50) - percentile(jitless_pss, 50)),
        mib(percentile(anon, 50) - percentile(jitless_anon, 50)));
  }
  if (!blank_pss.empty()) {
    std::printf(
        "  three blank related web views (%d processes): PSS %.1f MiB (%.1f..%.1f), "
        "private anonymous PSS %.1f MiB\n",
        blank_processes, mib(percentile(blank_pss, 50)), mib(percentile(blank_pss, 0)),
        mib(percentile(blank_pss, 100)), mib(percentile(blank_anon, 50)));
    print_parts(blank_anon, blank_root_anon, blank_web_anon);
    constexpr double kPssGoal = 1.25;
    constexpr double kPrivateAnonymousGoal = 1.3;
    const double pss_ratio = percentile(pss, 50) / percentile(blank_pss, 50);
    const double anon_ratio = percentile(anon, 50) / percentile(blank_anon, 50);
    std::printf(
        "  against the blank views: PSS %.2fx, goal <= %.2fx: %s; private anonymous PSS %.2fx, "
        "goal <= %.2fx: %s\n",
        pss_ratio, kPssGoal, pss_ratio <= kPssGoal ? "met" : "MISSED", anon_ratio,
        kPrivateAnonymousGoal, anon_ratio <= kPrivateAnonymousGoal ? "met" : "MISSED");
    print_owners(owners, blank_owners, program_runs, static_cast<int>(blank_pss.size()));
  }
  print_network_manager_runs(argv[0]);
  return 0;
}
