// Runs the real GTK shell in a test: a context with the program's window
// records and a test front end, a recording invoke handler, and a guard that
// ends a run that hangs.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "config/app_context.hpp"
#include "shell/builder.hpp"
#include "support/wait_until.hpp"

namespace qp::shell::gtk::testing {

// The program's context, with `files` (path -> text, e.g. "/index.html") as
// its front end and no per-user folders.
config::AppContext test_context(const std::map<std::string, std::string>& files);

// True when a display is there to test on.
bool have_display();

struct RecordedCall {
  std::string window;
  std::string name;
  nlohmann::json payload;
};

// What a test registers on the builder; every call is recorded before
// `on_call` answers it (return false to refuse the name).
struct ShellRun {
  std::function<bool(const RecordedCall&, CommandCall&)> on_call;
  std::function<void(AppHandle)> on_setup;
  std::function<void(Window&, const WindowEvent&)> on_window_event;
  std::vector<RecordedCall> calls;
  int timeout_seconds = 180;  // longer than a busy machine takes

  // Builds and runs the shell; returns the exit code (99 after a timeout).
  int run(config::AppContext context);
  // Recorded calls with this name.
  std::vector<RecordedCall> named(const std::string& name) const;
};

GtkWindow* gtk_window_of(Window& window);
WebKitWebView* web_view_of(Window& window);

// Iterates the main loop until `done` or `timeout` has passed: by default a
// time a busy machine does not reach, for what must come; a shorter one for
// what must not happen meanwhile.
bool spin_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = qp::testing::kHangLimit);

}  // namespace qp::shell::gtk::testing
