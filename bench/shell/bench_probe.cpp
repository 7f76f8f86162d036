/*
 * Reads memory figures from /proc, watches and scripts the pages of shell windows, and supplies a
 * clock and percentiles for the timings. Both memory functions take the process list from tree(),
 * which walks one snapshot of parent links, and then tag each process with process_kind().
 * Processes may exit between the snapshot and the reads; their files then fail to open and they
 * add nothing. The page functions hang heap-allocated state on WebKit callbacks, so their results
 * arrive later through the main loop.
 */
#include "bench_probe.hpp"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>

#include "glib/owning_ptr.hpp"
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
    // Names that are not numbers, such as "self" or "..", convert to 0 and are skipped.
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name stands in parentheses and may itself contain spaces or a ')', so the search
    // runs from the right: "42 (a) b) S 7" leaves "S 7", state S and parent 7.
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
  // The list grows while it is walked, so children of children are found too: with 11 under 10 and
  // 12 under 11, root 10 gives 10, 11, 12. An index stays valid when push_back moves the storage;
  // an iterator would not.
  for (std::size_t i = 0; i < members.size(); ++i) {
    for (const auto& [pid, parent] : all) {
      if (parent == members[i]) members.push_back(pid);
    }
  }
  return members;
}

// "own" for the root, "web" for a WebKit web process, "network" for any other
// helper (WebKit's network process).
std::string process_kind(pid_t pid, pid_t root) {
  if (pid == root) return "own";
  std::string name;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
  // The kernel keeps 15 characters of "WebKitWebProcess".
  return name.starts_with("WebKitWebProces") ? "web" : "network";
}

bool has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// The owner of one mapping, from its path (empty for unnamed memory) and
// permissions.
std::string owner_of(const std::string& path, const std::string& perms) {
  // The order of these tests matters: special names come first, then fonts and graphics by any
  // part of the path, and what is left goes by its file name.
  if (path.empty()) {
    // Unnamed executable memory is the JavaScript engine's compiled code.
    return has(perms, "x") ? "anonymous executable (JIT code)"
                           : "anonymous (JS heap, bmalloc/libpas, other allocators)";
  }
  if (path == "[heap]") return "[heap] (C allocator)";
  if (path.starts_with("[stack")) return "stacks";
  if (path.starts_with("[")) return path;
  // "/memfd:pool (deleted)" becomes "memfd pool". Without a space the length is huge and substr
  // stops at the end of the path.
  if (path.starts_with("/memfd:")) return "memfd " + path.substr(7, path.find(' ') - 7);
  if (has(path, "/fonts/") || path.ends_with(".ttf") || path.ends_with(".otf") ||
      path.ends_with(".ttc")) {
    return "fonts";
  }
  if (has(path, "/dri") || has(path, "mesa") || has(path, "libGL") || has(path, "libEGL") ||
      has(path, "libgbm") || has(path, "libLLVM")) {
    return "GL/Mesa";
  }
  const auto slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Cuts the version off, so "libc.so.6" is counted as "libc.so".
  if (const auto so = name.find(".so"); so != std::string::npos) name.resize(so + 3);
  return name;
}

}  // namespace

std::map<std::string, OwnerMemory> memory_by_owner(pid_t root) {
  std::map<std::string, OwnerMemory> owners;
  for (const pid_t pid : tree(root)) {
    const std::string kind = process_kind(pid, root);
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::string line;
    // The detail lines that follow a header belong to this owner. The pointer stays valid as
    // owners are added, because a std::map does not move its elements.
    OwnerMemory* owner = nullptr;
    // A first hex digit does not prove a header, since "Anonymous:" starts with one as well; the
    // dash before the first space decides.
    while (std::getline(smaps, line)) {
      // A mapping's header: "start-end perms offset dev inode [path]".
      if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
          line.find('-') < line.find(' ')) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        fields >> range >> perms >> offset >> device >> inode;
        // Takes the rest of the line so that a path with spaces stays whole. For unnamed memory
        // nothing is left and path stays empty, which owner_of relies on.
        std::getline(fields >> std::ws, path);
        owner = &owners[kind + " " + owner_of(path, perms)];
        continue;
      }
      if (owner == nullptr) continue;
      // A private mapping's anonymous pages are its own (the tree's
      // processes do not fork each other), so their size is their PSS.
      if (line.starts_with("Pss:")) owner->pss_kb += std::atol(line.c_str() + 4);
      if (line.starts_with("Anonymous:")) owner->anon_kb += std::atol(line.c_str() + 10);
    }
  }
  return owners;
}

void add_page_probe(shell::Window& window,
                    std::function<void(const std::string&, const std::string&)> on_stage) {
  auto handle = window.native_window_handle();
  if (!handle || *handle == nullptr) return;
  // The web view is expected to be the window's direct child.
  GtkWidget* child = gtk_bin_get_child(static_cast<GtkBin*>(*handle));
  auto* view = shell::gtk::as<WebKitWebView>(child);
  auto* probe = new Probe{window.label(), std::move(on_stage)};  // lives for the run
  // Only signals: a change to the page's user content at this point would
  // make WebKit give the page a web process of its own.
  shell::gtk::connect(
      view, "load-changed",
      +[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        // A later load in the same view reports both stages again, so on_stage must cope with
        // repeats.
        auto* p = static_cast<Probe*>(data);
        if (event == WEBKIT_LOAD_COMMITTED) p->on_stage(p->label, "committed");
        if (event == WEBKIT_LOAD_FINISHED) p->on_stage(p->label, "loaded");
      },
      probe);
}

void run_in_page(shell::Window& window, const std::string& body, std::function<void(bool)> done) {
  auto handle = window.native_window_handle();
  // Without a native window, done is called before this function returns; otherwise it is called
  // later from the main loop.
  if (!handle || *handle == nullptr) return done(false);
  GtkWidget* child = gtk_bin_get_child(static_cast<GtkBin*>(*handle));
  // The C callback gets one plain pointer, so the function moves to the heap and the callback
  // takes ownership of it again.
  auto* pending = new std::function<void(bool)>(std::move(done));
  webkit_web_view_call_async_javascript_function(
      shell::gtk::as<WebKitWebView>(child), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(bool)>> callback(
            static_cast<std::function<void(bool)>*>(data));
        glib::GPtr<GError> error;
        // The finish call returns null when the script throws or its promise is rejected, and that
        // becomes false.
        const auto value =
            glib::GObjectPtr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
                shell::gtk::as<WebKitWebView>(view), result, glib::out(error)));
        (*callback)(static_cast<bool>(value));
      },
      pending);
}

TreeMemory tree_memory(pid_t root) {
  TreeMemory total;
  for (const pid_t pid : tree(root)) {
    const std::string kind = process_kind(pid, root);
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
      if (line.starts_with("Pss:")) total.pss_kb += std::atol(line.c_str() + 4);
      // Pss_Anon is the last field of interest, so other lines end here. Helpers that are neither
      // "own" nor "web" enter the total alone, and callers get their share by subtraction.
      if (!line.starts_with("Pss_Anon:")) continue;
      const long anon = std::atol(line.c_str() + 9);
      total.pss_anon_kb += anon;
      if (kind == "own") total.root_anon_kb += anon;
      if (kind == "web") total.web_anon_kb += anon;
    }
  }
  return total;
}

int tree_size(pid_t root) { return static_cast<int>(tree(root).size()); }

// The monotonic clock is shared by all processes of the machine, so a time taken in a parent can
// be subtracted from one taken in its child.
double monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Takes a copy, so sorting leaves the caller's order alone.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  // For 7 values p=50 gives rank ceil(3.5) = 4, index 3; p=0 gives rank 0 and is held at index 0,
  // the minimum; p=100 gives the maximum.
  const auto rank =
      static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
  return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

}  // namespace qp::bench
