// The WebKit browser of the browser tests. WebKitWebDriver starts it once per
// session and drives it; its views are set up by the shell's own functions
// (settings, transparent background), so pages draw as they do for users.
//
//   qp_test_browser [--size=WxH] [--transparent] [--dark] [--reduced-motion]
//                   [--console-log=FILE]
//
// Pages may post to three message handlers that exist only here:
//   qpTestConsole: one line for FILE (the page's console and uncaught errors);
//   qpTest: "init-script\n<source>" adds a script run at document start in
//           every later page load; "color-scheme\ndark|light" and
//           "reduced-motion\nreduce|no-preference" switch the appearance the
//           desktop reports;
//   qpTestSnapshot: answers with the visible page painted afresh, as a PNG in
//           base64. What the compositor shows depends on which parts were
//           painted again in which frames, and a part painted on its own may
//           be smoothed differently from the same part painted with the rest;
//           a fresh paint depends only on the page as it stands.
#include <cairo.h>
#include <gtk/gtk.h>
#include <sys/prctl.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "glib/owning_ptr.hpp"
#include "shell/gtk/gobject_util.hpp"
#include "shell/gtk/web_view_setup.hpp"
#include "shell/gtk/webkit_owning.hpp"

namespace {

using qp::glib::GObjectPtr;
using qp::glib::GPtr;
using qp::glib::out;
using qp::shell::gtk::as;
using qp::shell::gtk::connect;

struct Options {
  int width = 420;
  int height = 640;
  bool transparent = false;
  bool dark = false;
  bool reduced_motion = false;
  std::string console_log;
};

// Wraps the console and listens for uncaught errors; each becomes one JSON line.
constexpr const char* kConsoleCapture = R"js((() => {
  const post = (kind, text) => {
    try { window.webkit.messageHandlers.qpTestConsole.postMessage(JSON.stringify({ kind, text })); }
    catch {}
  };
  const show = (value) => value instanceof Error ? value.message : String(value);
  const names = { log: "log", info: "info", debug: "debug", warn: "warning", error: "error" };
  for (const [method, kind] of Object.entries(names)) {
    const original = console[method].bind(console);
    console[method] = (...args) => { post(kind, args.map(show).join(" ")); original(...args); };
  }
  addEventListener("error", (event) => post("pageerror", show(event.error ?? event.message)));
  addEventListener("unhandledrejection", (event) => post("pageerror", show(event.reason)));
})();)js";

Options g_options;
WebKitWebContext* g_context = nullptr;
qp::glib::GObjectPtr<WebKitSettings> g_settings;
WebKitUserContentManager* g_content = nullptr;
int g_open_windows = 0;
// The views open now, the latest last: the snapshot is of the latest.
std::vector<WebKitWebView*> g_views;

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--size=")) {
      std::sscanf(argv[i] + 7, "%dx%d", &options.width, &options.height);
    } else if (arg == "--transparent") {
      options.transparent = true;
    } else if (arg == "--dark") {
      options.dark = true;
    } else if (arg == "--reduced-motion") {
      options.reduced_motion = true;
    } else if (arg.starts_with("--console-log=")) {
      options.console_log = std::string(arg.substr(14));
    }
  }
  return options;
}

void set_appearance(bool dark, bool reduced_motion) {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE,
               "gtk-enable-animations", reduced_motion ? FALSE : TRUE, nullptr);
}

std::string message_text(WebKitJavascriptResult* result) {
  JSCValue* value = result != nullptr ? webkit_javascript_result_get_js_value(result) : nullptr;
  if (value == nullptr || !jsc_value_is_string(value)) return {};
  gchar* text = jsc_value_to_string(value);
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

void on_console_line(WebKitUserContentManager*, WebKitJavascriptResult* value, gpointer) {
  if (g_options.console_log.empty()) return;
  if (FILE* file = std::fopen(g_options.console_log.c_str(), "a")) {
    const std::string line = message_text(value) + "\n";
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
  }
}

void add_start_script(const std::string& source) {
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(g_content, script);
  webkit_user_script_unref(script);
}

void on_control(WebKitUserContentManager*, WebKitJavascriptResult* value, gpointer) {
  const std::string text = message_text(value);
  const auto newline = text.find('\n');
  if (newline == std::string::npos) return;
  const std::string command = text.substr(0, newline);
  const std::string argument = text.substr(newline + 1);
  if (command == "init-script") {
    add_start_script(argument);
  } else if (command == "color-scheme") {
    g_options.dark = argument == "dark";
    set_appearance(g_options.dark, g_options.reduced_motion);
  } else if (command == "reduced-motion") {
    g_options.reduced_motion = argument == "reduce";
    set_appearance(g_options.dark, g_options.reduced_motion);
  }
}

// A cairo image surface, given back on every path.
struct DestroySurface {
  void operator()(cairo_surface_t* surface) const noexcept { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, DestroySurface>;

std::string png_bytes(cairo_surface_t* surface) {
  std::string png;
  cairo_surface_write_to_png_stream(
      surface,
      +[](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  return png;
}

// A snapshot asked for and not yet answered. The answer is made in the context
// of the message that asked: a JS context made for it alone (a VM of its own,
// made and dropped per snapshot) brings the browser down now and then.
struct PendingSnapshot {
  GPtr<WebKitScriptMessageReply> reply;
  GObjectPtr<JSCContext> context;
};

void on_snapshot_taken(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<PendingSnapshot> pending(static_cast<PendingSnapshot*>(data));
  GPtr<GError> error;
  const SurfacePtr surface(
      webkit_web_view_get_snapshot_finish(as<WebKitWebView>(source), result, out(error)));
  if (!surface) {
    webkit_script_message_reply_return_error_message(pending->reply.get(),
                                                     error ? error->message : "no snapshot");
    return;
  }
  const std::string png = png_bytes(surface.get());
  const GPtr<gchar> base64(
      g_base64_encode(reinterpret_cast<const guchar*>(png.data()), png.size()));
  const auto answer =
      GObjectPtr<JSCValue>::adopt(jsc_value_new_string(pending->context.get(), base64.get()));
  webkit_script_message_reply_return_value(pending->reply.get(), answer.get());
}

gboolean on_snapshot_asked(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer) {
  if (g_views.empty()) {
    webkit_script_message_reply_return_error_message(reply, "no view");
    return TRUE;
  }
  const auto options = g_options.transparent ? WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND
                                             : WEBKIT_SNAPSHOT_OPTIONS_NONE;
  auto pending = std::make_unique<PendingSnapshot>(
      PendingSnapshot{GPtr<WebKitScriptMessageReply>(webkit_script_message_reply_ref(reply)),
                      GObjectPtr<JSCContext>::ref(jsc_value_get_context(message))});
  webkit_web_view_get_snapshot(g_views.back(), WEBKIT_SNAPSHOT_REGION_VISIBLE, options, nullptr,
                               &on_snapshot_taken, pending.release());
  return TRUE;
}

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer) {
  auto* view = as<WebKitWebView>(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", g_context, "settings", g_settings.get(),
      "user-content-manager", g_content, "is-controlled-by-automation", TRUE, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(as<GtkWindow>(window), FALSE);
  gtk_window_set_default_size(as<GtkWindow>(window), g_options.width, g_options.height);
  if (g_options.transparent) qp::shell::gtk::make_view_transparent(window, view);
  gtk_container_add(as<GtkContainer>(window), as<GtkWidget>(view));
  ++g_open_windows;
  g_views.push_back(view);
  connect(
      window, "destroy",
      +[](GtkWidget*, gpointer) {
        if (--g_open_windows == 0) gtk_main_quit();
      },
      nullptr);
  connect(
      view, "close",
      +[](WebKitWebView* closing, gpointer) {
        std::erase(g_views, closing);
        gtk_widget_destroy(gtk_widget_get_toplevel(as<GtkWidget>(closing)));
      },
      nullptr);
  // The window takes the keyboard focus itself once it is on screen: on a
  // display without a window manager nobody else gives it, and a page
  // without it draws no focus rings. With a window manager this asks it to.
  connect(
      window, "map-event",
      +[](GtkWidget* mapped, GdkEvent*, gpointer) -> gboolean {
        gtk_window_present(as<GtkWindow>(mapped));
        return FALSE;
      },
      nullptr);
  gtk_widget_show_all(window);
  return view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "qp-test-browser");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  connect(session, "create-web-view", &on_create_web_view, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // A driver that is killed cannot end its browsers; they end with it.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  gtk_init(&argc, &argv);
  g_options = parse_options(argc, argv);
  set_appearance(g_options.dark, g_options.reduced_motion);

  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  g_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_automation_allowed(g_context, TRUE);
  connect(g_context, "automation-started", &on_automation_started, nullptr);

  g_settings = qp::shell::gtk::new_view_settings();
  g_content = webkit_user_content_manager_new();
  connect(g_content, "script-message-received::qpTestConsole", &on_console_line, nullptr);
  connect(g_content, "script-message-received::qpTest", &on_control, nullptr);
  webkit_user_content_manager_register_script_message_handler(g_content, "qpTestConsole");
  webkit_user_content_manager_register_script_message_handler(g_content, "qpTest");
  connect(g_content, "script-message-with-reply-received::qpTestSnapshot", &on_snapshot_asked,
          nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(g_content,
                                                                         "qpTestSnapshot", nullptr);
  add_start_script(kConsoleCapture);

  gtk_main();
  g_object_unref(g_content);
  g_settings.reset();
  g_object_unref(g_context);
  return 0;
}
