/*
 * Packs in-memory page files into an application context, runs the shell on it and leads tests
 * from a shell window to its GTK objects. test_context compresses the files and keeps them for the
 * whole process. ShellRun::run puts hooks on a builder that record each invoke call and pass it,
 * with window events and setup, to the test's callbacks. Those hooks hold a pointer to the
 * ShellRun, so it must outlive the run. spin_until turns the default main loop by hand, so a setup
 * hook can wait there for GTK.
 */
#include "shell_fixture.hpp"

#include <brotli/encode.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <stdexcept>

#include "shell/gtk/gtk_builder.hpp"

namespace qp::shell::gtk::testing {

namespace {

// Appending to a deque leaves its existing elements in place, so entries that refer to earlier
// paths and blobs stay valid as the store fills.
struct StoredAssets {
  std::deque<std::string> paths;
  std::deque<std::vector<std::uint8_t>> blobs;
  std::vector<config::EmbeddedAsset> entries;
};

std::vector<std::uint8_t> compress(const std::string& plain) {
  // The encoder reads this as the buffer's capacity and overwrites it with the length written,
  // which the resize below then uses.
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size()) + 64;
  std::vector<std::uint8_t> out(size);
  if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                             out.data())) {
    throw std::runtime_error("brotli failed");
  }
  out.resize(size);
  return out;
}

}  // namespace

config::AppContext test_context(const std::map<std::string, std::string>& files) {
  // Asset tables refer to their bytes; each test's table lives to the end.
  static std::deque<StoredAssets> stores;
  auto& store = stores.emplace_back();
  for (const auto& [path, text] : files) {
    store.paths.push_back(path);
    store.blobs.push_back(compress(text));
  }
  for (std::size_t i = 0; i < store.paths.size(); ++i) {
    store.entries.push_back({store.paths[i], store.blobs[i]});
  }
  auto context = config::generate_context(config::AssetTable(store.entries));
  context.identifier.clear();
  return context;
}

bool have_display() { return gtk_init_check(nullptr, nullptr) != FALSE; }

int ShellRun::run(config::AppContext context) {
  auto builder = make_builder();
  builder->on_invoke([this](CommandCall& call) {
    // A call without a webview gets an empty window label, and a payload that is not JSON stays
    // null.
    RecordedCall recorded{call.webview ? call.webview->label : "", call.name, nullptr};
    if (const auto* json = std::get_if<nlohmann::json>(&call.payload)) recorded.payload = *json;
    calls.push_back(recorded);
    // The test gets the local copy, not the element in calls, so a nested call that grows the
    // vector cannot invalidate it.
    return on_call ? on_call(recorded, call) : false;
  });
  builder->on_window_event([this](Window& window, const WindowEvent& event) {
    if (on_window_event) on_window_event(window, event);
  });
  builder->on_setup([this](AppHandle app) {
    g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(timeout_seconds),
        [](gpointer data) -> gboolean {
          auto& running = *static_cast<AppHandle*>(data);
          // What each page was doing when the run hung.
          for (const auto& window : running->windows()) {
            WebKitWebView* view = web_view_of(*window);
            std::fprintf(stderr, "timeout: %s %s loading=%d progress=%.2f\n",
                         window->label().c_str(), webkit_web_view_get_uri(view),
                         webkit_web_view_is_loading(view),
                         webkit_web_view_get_estimated_load_progress(view));
          }
          running->request_exit(99);
          return G_SOURCE_REMOVE;
        },
        new AppHandle(app), [](gpointer data) { delete static_cast<AppHandle*>(data); });
    if (on_setup) on_setup(app);
  });
  auto application = builder->build(std::move(context));
  if (!application) throw std::runtime_error(application.error().message);
  return (*application)->run();
}

std::vector<RecordedCall> ShellRun::named(const std::string& name) const {
  std::vector<RecordedCall> out;
  for (const auto& call : calls) {
    if (call.name == name) out.push_back(call);
  }
  return out;
}

GtkWindow* gtk_window_of(Window& window) {
  auto handle = window.native_window_handle();
  return handle ? static_cast<GtkWindow*>(*handle) : nullptr;
}

// Gives null without a native handle, and also when the window's direct child is something other
// than a web view.
WebKitWebView* web_view_of(Window& window) {
  GtkWindow* gtk_window = gtk_window_of(window);
  if (gtk_window == nullptr) return nullptr;
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(gtk_window));
  return child != nullptr && WEBKIT_IS_WEB_VIEW(child) ? WEBKIT_WEB_VIEW(child) : nullptr;
}

bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // The iteration does not block, so the condition and the deadline are still checked when no
    // event arrives.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return true;
}

}  // namespace qp::shell::gtk::testing
