/*
 * Runs the GTK side of the program: the web context is built at construction, the windows once the
 * loop turns. Calls from a page pass through its window's channel to the router; events go back as
 * scripts evaluated in the page. Other threads reach GTK through queue_, by posting work or by
 * calling and waiting for the answer. windows_mutex_ guards the window list. run() goes through
 * start, loop, exit work and teardown in that order, and teardown takes effect once, whoever asks
 * for it.
 */
#include "shell/gtk/shell_app.hpp"

#include <glib-unix.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <exception>

#include "config/window_icon.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/bridge_protocol.hpp"
#include "shell/gtk/gobject_util.hpp"
#include "shell/gtk/log_line.hpp"
#include "shell/gtk/page_process_watch.hpp"
#include "shell/gtk/web_view_setup.hpp"
#include "shell/gtk/webkit_owning.hpp"

namespace qp::embedded {
extern const std::span<const std::uint8_t> page_bridge_js;
}  // namespace qp::embedded

namespace qp::shell::gtk {

namespace {

using glib::GObjectPtr;
using glib::GPtr;

// The closing nullptr ends the argument list. A base of /home/u/.cache and an identifier of pad
// give /home/u/.cache/pad/webkit.
std::string user_dir(const char* base, const std::string& identifier) {
  const GPtr<gchar> path(g_build_filename(base, identifier.c_str(), "webkit", nullptr));
  return path.get();
}

GObjectPtr<GdkPixbuf> default_icon(std::span<const std::uint8_t> rgba) {
  constexpr std::uint32_t kSide = 32;
  // Exactly 32 * 32 * 4 = 4096 bytes are accepted. Other sizes give null, and the callers then go
  // on without an icon.
  if (rgba.size() != kSide * kSide * 4) return nullptr;
  return pixbuf_from_rgba(RgbaImage{{rgba.begin(), rgba.end()}, kSide, kSide});
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit,
                         gpointer) {
  // Only text fields keep their menu (cut, copy, paste); the page has no
  // use for Back, Reload or Inspect.
  return webkit_hit_test_result_context_is_editable(hit) ? FALSE : TRUE;
}

// Grants sound capture alone, and only to the program's own pages; a request for microphone and
// camera together is denied whole. TRUE tells WebKit that the request is answered, so its default
// handler does not run.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  const bool own = uri != nullptr && is_own_page_uri(uri);
  if (own && WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = as<WebKitUserMediaPermissionRequest>(request);
    if (webkit_user_media_permission_is_for_audio_device(media) &&
        !webkit_user_media_permission_is_for_video_device(media)) {
      webkit_permission_request_allow(request);
      return TRUE;
    }
  }
  webkit_permission_request_deny(request);
  return TRUE;
}

// Nothing takes a page away from the program's own pages: links, forms and
// scripts may not navigate elsewhere (the pages open outside addresses
// through the URL opener), and no new windows open.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // Must come before the cast: a response decision is of another class and has no navigation
  // action.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation = as<WebKitNavigationPolicyDecision>(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view target = uri != nullptr ? uri : "";
  const bool allowed = is_own_page_uri(target) || target.starts_with("about:");
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !allowed) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// Members are initialized in the order the class declares them: the router reads context_ and
// handlers_, not the emptied parameters, and bridge_source_ needs the finished key_.
// shared_from_this() does not work yet, so the router is attached in on_ready.
ShellApp::ShellApp(config::AppContext context, ShellHandlers handlers,
                   std::vector<std::unique_ptr<Facility>> facilities,
                   facilities::InstanceLock* claim)
    : context_(std::move(context)),
      handlers_(std::move(handlers)),
      queue_(std::make_shared<MainQueue>()),
      router_(context_.permissions, handlers_.invoke),
      key_(make_invoke_key()),
      bridge_source_(bridge_script(
          std::string_view(reinterpret_cast<const char*>(embedded::page_bridge_js.data()),
                           embedded::page_bridge_js.size()),
          key_)) {
  for (auto& facility : facilities) router_.add_facility(std::move(facility));

  GObjectPtr<WebKitWebsiteDataManager> data;
  // Without an identifier there is no folder to name, so website data is kept in memory only.
  if (context_.identifier.empty()) {
    data = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
  } else {
    const std::string data_dir = user_dir(g_get_user_data_dir(), context_.identifier);
    const std::string cache_dir = user_dir(g_get_user_cache_dir(), context_.identifier);
    data = GObjectPtr<WebKitWebsiteDataManager>::adopt(
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr));
  }
  web_context_ = new_web_context(data.get());
  register_asset_scheme(web_context_.get(), context_);

  settings_ = new_view_settings();

  loop_.reset(g_main_loop_new(nullptr, FALSE));
  claim_ = claim;
}

// After a finished run() the teardown does nothing more; for an application that never ran it
// happens here.
ShellApp::~ShellApp() {
  tear_down();
  {
    std::lock_guard lock(windows_mutex_);
    windows_.clear();
  }
}

// ---- the event loop -------------------------------------------------------------

int ShellApp::run() {
  if (ran_) return exit_code_.load();
  ran_ = true;
  // Queued, not called directly, because on_ready may have to quit the loop, and g_main_loop_quit
  // works only on a loop already running.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer self) -> gboolean {
        static_cast<ShellApp*>(self)->on_ready();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  // The system's own request to quit ends the loop like the program's.
  std::vector<guint> signal_sources;
  // GLib calls these from the loop, not inside the signal handler, so request_exit can take its
  // normal path. They stay installed until removed by id below.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    signal_sources.push_back(g_unix_signal_add(
        signal,
        [](gpointer self) -> gboolean {
          static_cast<ShellApp*>(self)->request_exit(0);
          return G_SOURCE_CONTINUE;
        },
        this));
  }
  g_main_loop_run(loop_.get());
  for (const guint source : signal_sources) g_source_remove(source);

  // Exit work comes first, while the queue, the runtime and the router's link to the application
  // still stand. The exit code is read last, so that work can still change it.
  router_.run_exit_work();
  tear_down();
  return exit_code_.load();
}

// The order counts. The queue closes before the things its tasks use are taken down. Sources are
// removed only when their id is not 0, which GLib does not give out. The page watches go before
// the windows, so they do not follow views that are being destroyed on purpose.
void ShellApp::tear_down() {
  if (torn_down_) return;
  torn_down_ = true;
  queue_->close();
  runtime_.shutdown();
  router_.detach();
  if (reopen_source_ != 0) g_source_remove(reopen_source_);
  reopen_source_ = 0;
  if (hand_over_check_source_ != 0) g_source_remove(hand_over_check_source_);
  hand_over_check_source_ = 0;
  trays_.clear();
  notices_.clear();
  page_watches_.clear();
  // Goes over a copy, without the lock: a Destroyed event can reach the program's handler, which
  // may call find_window and lock the same non-recursive mutex.
  for (auto& window : window_list()) window->destroy();
}

// Windows are created before the setup handler runs, so it can find them by label. Its exceptions
// are logged and stopped here, since the caller is GLib's C code.
void ShellApp::on_ready() {
  router_.attach(shared_from_this());
  for (const auto& config : context_.windows) {
    if (config.create) create_window(config);
  }
  if (handlers_.setup) {
    try {
      handlers_.setup(shared_from_this());
    } catch (const std::exception& error) {
      log_line(std::string("setup failed: ") + error.what());
    } catch (...) {
      log_line("setup failed");
    }
  }
  listen_for_reopen();
  // A quit from before run() is lost, as g_main_loop_run marks the loop running again. After an
  // early request_exit(3) on the main thread, windows and setup still happen, then this ends the
  // loop and run() returns 3.
  if (exit_requested_) g_main_loop_quit(loop_.get());
}

// Needs both a claim and a reopen handler. The methods below use them unchecked and are reached
// only through here.
void ShellApp::listen_for_reopen() {
  if (claim_ == nullptr || !handlers_.reopen) return;
  // Asks that came before the loop was ready wait in the pipe until now.
  watch_hand_over();
  // A look at one path a second: cheap, and it also notices what a watch on
  // the folder would miss (the folder itself moved, a watch limit reached).
  hand_over_check_source_ = g_timeout_add_seconds(
      1,
      [](gpointer self) -> gboolean {
        static_cast<ShellApp*>(self)->keep_hand_over();
        return G_SOURCE_CONTINUE;
      },
      this);
}

// Drops the old source first, so at most one watches the pipe. With a negative descriptor there is
// none, and the check each second goes on.
void ShellApp::watch_hand_over() {
  if (reopen_source_ != 0) g_source_remove(reopen_source_);
  reopen_source_ = 0;
  if (claim_->hand_over_fd() < 0) return;
  reopen_source_ = g_unix_fd_add(
      claim_->hand_over_fd(), G_IO_IN,
      [](gint, GIOCondition, gpointer self) -> gboolean {
        static_cast<ShellApp*>(self)->on_reopen_requests();
        return G_SOURCE_CONTINUE;
      },
      this);
}

// True means the pipe was made again, so its descriptor may have changed and the watch must be
// renewed.
void ShellApp::keep_hand_over() {
  if (!claim_->keep_hand_over()) return;
  watch_hand_over();
  log_line(
      "the pipe on which later starts ask this copy to open its panel was not this "
      "copy's; it was made again (" +
      claim_->last_repair() + ")");
}

// Takes what is waiting in one go, so several asks lead to one reopen call and one answer for the
// batch. The answer follows the handler even when it threw. A wake-up without asks does nothing.
void ShellApp::on_reopen_requests() {
  auto requests = claim_->take_requests();
  if (requests.asks == 0) return;
  try {
    handlers_.reopen(shared_from_this());
  } catch (const std::exception& error) {
    log_line(std::string("reopen failed: ") + error.what());
  } catch (...) {
    log_line("reopen failed");
  }
  facilities::InstanceLock::answer(requests);
}

void ShellApp::request_exit(int code) {
  exit_code_ = code;
  exit_requested_ = true;  // before the loop runs: it ends right after setup
  if (on_main_thread()) {
    g_main_loop_quit(loop_.get());
    return;
  }
  // Behind the work already posted, so it is not lost.
  GMainLoop* loop = loop_.get();
  // The task captures the loop, not this object. If the queue refuses it, the loop is stopped from
  // this thread, which GLib permits.
  if (!queue_->post([loop] { g_main_loop_quit(loop); })) g_main_loop_quit(loop);
}

// On the main thread the task has finished when this returns. From other threads success means
// only that it was queued, not that it has run.
ShellResult<void> ShellApp::run_on_main_thread(std::function<void()> task) {
  if (on_main_thread()) {
    task();
    return {};
  }
  if (!queue_->post(std::move(task))) {
    return std::unexpected(ShellError{"the event loop has ended"});
  }
  return {};
}

// ---- windows --------------------------------------------------------------------

GObjectPtr<WebKitUserContentManager> ShellApp::new_content_manager() const {
  auto content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  const char* own_pages[] = {"quibblepad://localhost/*", nullptr};
  // Injected before the page's own scripts run. The source was built with key_; the address list
  // and the top-frame setting keep it out of other addresses and inner frames.
  const GPtr<WebKitUserScript> script(
      webkit_user_script_new(bridge_source_.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr));
  webkit_user_content_manager_add_script(content.get(), script.get());
  return content;
}

// Only the first view names the web context; later ones take it from the view they are related to.
// The content manager stays separate per window.
WebKitWebView* ShellApp::new_web_view(WebKitUserContentManager* content) {
  WebKitWebView* view = nullptr;  // floating: the window takes it
  if (first_view_ == nullptr) {
    view = as<WebKitWebView>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                          "settings", settings_.get(), "user-content-manager",
                                          content, nullptr));
    first_view_ = view;
  } else {
    // Related to the first view: one web process serves every page.
    view = as<WebKitWebView>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first_view_,
                                          "settings", settings_.get(), "user-content-manager",
                                          content, nullptr));
  }
  connect(view, "context-menu", &on_context_menu, nullptr);
  connect(view, "permission-request", &on_permission_request, nullptr);
  connect(view, "decide-policy", &on_decide_policy, nullptr);
  return view;
}

GtkWindow* ShellApp::new_toplevel(const config::WindowConfig& config) const {
  auto* window = as<GtkWindow>(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_role(window, config.label.c_str());
  const int width = static_cast<int>(std::lround(config.width));
  const int height = static_cast<int>(std::lround(config.height));
  gtk_window_set_default_size(window, width, height);
  // A window the user may not resize is resizable for GTK with equal minimum
  // and maximum: a fixed-size GTK window would follow the page's natural size.
  gtk_window_set_resizable(window, TRUE);
  if (!config.resizable) fix_window_size(window, width, height);
  gtk_window_set_decorated(window, config.decorations ? TRUE : FALSE);
  gtk_window_set_keep_above(window, config.always_on_top ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar ? TRUE : FALSE);
  gtk_window_set_skip_pager_hint(window, config.skip_taskbar ? TRUE : FALSE);
  gtk_window_set_focus_on_map(window, config.focus ? TRUE : FALSE);
  if (config.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  // Only for resizable windows; a fixed one got its limits above. A missing minimum becomes 1, so
  // a min_width of 400 alone gives 400 by 1.
  if (config.resizable && (config.min_width || config.min_height)) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(std::lround(config.min_width.value_or(1)));
    hints.min_height = static_cast<int>(std::lround(config.min_height.value_or(1)));
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (const auto icon = default_icon(context_.default_window_icon_rgba)) {
    gtk_window_set_icon(window, icon.get());
  }
  return window;
}

// The channel and the watch exist before the address is loaded, so the page's first calls and an
// early loss of its process are not missed.
void ShellApp::create_window(const config::WindowConfig& config) {
  const auto content = new_content_manager();
  WebKitWebView* view = new_web_view(content.get());
  GtkWindow* window = new_toplevel(config);
  auto* widget = as<GtkWidget>(window);
  if (config.transparent) make_view_transparent(widget, view);
  gtk_container_add(as<GtkContainer>(widget), as<GtkWidget>(view));
  gtk_widget_show(as<GtkWidget>(view));
  // Realized but not mapped: the window exists for the desktop while hidden.
  gtk_widget_realize(widget);

  auto shell_window = std::make_shared<ShellWindow>(
      config, window, view, queue_,
      [this](ShellWindow& w, const WindowEvent& event) { on_window_event(w, event); });
  auto channel = std::make_unique<PageChannel>(
      *shell_window, content.get(), key_, queue_,
      [this](ShellWindow& caller, PageCall call) { route_page_call(caller, std::move(call)); });
  const std::string page = page_uri(config.url);
  page_watches_.push_back(std::make_unique<PageProcessWatch>(view, config.label, page));
  webkit_web_view_load_uri(view, page.c_str());
  // Listed last, so other threads can find the window only once it is fully built.
  std::lock_guard lock(windows_mutex_);
  windows_.push_back(std::move(shell_window));
  channels_.push_back(std::move(channel));
}

void ShellApp::on_window_event(ShellWindow& window, const WindowEvent& event) {
  if (handlers_.window_event) handlers_.window_event(window, event);
  if (event.kind == WindowEvent::Kind::Destroyed) {
    // Later, outside the window's own signal handler.
    ShellWindow* gone = &window;
    // The pointer is compared, not followed, so the window need not exist any more. Until this
    // runs, lookups pass over the entry as destroyed.
    queue_->post([this, gone] {
      std::lock_guard lock(windows_mutex_);
      std::erase_if(windows_, [gone](const auto& w) { return w.get() == gone; });
    });
  }
}

// A copy lets callers work without the lock, while its shared pointers keep the window objects
// alive.
std::vector<std::shared_ptr<ShellWindow>> ShellApp::window_list() {
  std::lock_guard lock(windows_mutex_);
  return windows_;
}

// A destroyed window stays listed until its posted removal runs, so a matching label alone is not
// enough.
std::shared_ptr<Window> ShellApp::find_window(std::string_view label) {
  std::lock_guard lock(windows_mutex_);
  for (const auto& window : windows_) {
    if (window->label() == label && !window->destroyed()) return window;
  }
  return nullptr;
}

std::vector<std::shared_ptr<Window>> ShellApp::windows() {
  std::lock_guard lock(windows_mutex_);
  std::vector<std::shared_ptr<Window>> out;
  for (const auto& window : windows_) {
    if (!window->destroyed()) out.push_back(window);
  }
  return out;
}

// ---- events to pages -------------------------------------------------------------

void ShellApp::dispatch_event(const std::string& target, const std::string& script, bool to_all) {
  for (const auto& window : window_list()) {
    if (!to_all && window->label() != target) continue;
    WebKitWebView* view = window->web_view();
    if (view == nullptr) continue;
    const char* uri = webkit_web_view_get_uri(view);
    // For a page that is blank, as after losing its web process, the event is dropped and not kept
    // for later.
    if (uri == nullptr || !is_own_page_uri(uri)) continue;
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

ShellResult<void> ShellApp::emit_to(std::string_view target, std::string_view event,
                                    const nlohmann::json& payload) {
  // Built on the calling thread, so the payload need not outlive this call. Success does not tell
  // whether a window matched.
  std::string script = event_dispatch_script(event, payload);
  return run_on_main_thread([this, target = std::string(target), script = std::move(script)] {
    dispatch_event(target, script, false);
  });
}

ShellResult<void> ShellApp::emit(std::string_view event, const nlohmann::json& payload) {
  std::string script = event_dispatch_script(event, payload);
  return run_on_main_thread(
      [this, script = std::move(script)] { dispatch_event({}, script, true); });
}

// ---- calls from pages --------------------------------------------------------------

void ShellApp::route_page_call(ShellWindow& window, PageCall call) {
  // The webview's shared pointer keeps the application alive for as long as the call holds it.
  auto webview =
      std::make_shared<Webview>(Webview{window.label(), window.label(), shared_from_this()});
  router_.route(CommandCall{std::move(webview), std::move(call.cmd), Payload{std::move(call.args)},
                            std::move(call.resolver)},
                /*from_own_page=*/true);
}

// ---- the rest of the handle ---------------------------------------------------------

TrayRectSlot& ShellApp::tray_rect_state() {
  // Runs on the main thread, where trays_ is filled. If that fails, the slot is returned as it is.
  static_cast<void>(queue_->call([this] {
    for (const auto& tray : trays_) tray->report_place_before_events(tray_rect_);
    return true;
  }));
  return tray_rect_;
}

ShellResult<void> ShellApp::set_activation_policy(ActivationPolicy) {
  // Linux has no Dock; skipping the taskbar is already a window flag.
  return {};
}

ShellResult<RgbaImage> ShellApp::decode_png(std::span<const std::uint8_t> png) {
  return decode_image(png);
}

// Waits for the main thread to build the tray. An empty outer answer means the loop has ended; the
// inner result carries the error of ShellTray::create.
ShellResult<void> ShellApp::build_tray_icon(TraySpec spec) {
  auto answer = queue_->call([this, spec = std::move(spec)]() mutable -> ShellResult<void> {
    auto tray = ShellTray::create(std::move(spec));
    if (!tray) return std::unexpected(tray.error());
    trays_.push_back(std::move(*tray));
    return {};
  });
  if (!answer) return std::unexpected(ShellError{"the event loop has ended"});
  return *answer;
}

ShellNotice* ShellApp::notice(std::string_view id) const {
  for (const auto& notice : notices_) {
    if (notice->id() == id) return notice.get();
  }
  return nullptr;
}

// The first spec for an id decides. Showing id "a" twice with different texts raises the first
// window again, and the second text and buttons are dropped.
ShellResult<void> ShellApp::show_notice(NoticeSpec spec) {
  auto answer = queue_->call([this, spec = std::move(spec)]() mutable -> ShellResult<void> {
    ShellNotice* shown = notice(spec.id);
    if (shown == nullptr) {
      const auto icon = default_icon(context_.default_window_icon_rgba);
      notices_.push_back(std::make_unique<ShellNotice>(std::move(spec), icon.get()));
      shown = notices_.back().get();
    }
    shown->show();
    return {};
  });
  if (!answer) return std::unexpected(ShellError{"the event loop has ended"});
  return *answer;
}

// The notice stays in notices_ for a later show_notice; an unknown id does nothing. The id is
// copied because the task may run after the caller's text is gone.
void ShellApp::close_notice(std::string_view id) {
  static_cast<void>(run_on_main_thread([this, id = std::string(id)] {
    if (ShellNotice* shown = notice(id)) shown->hide();
  }));
}

// Checked before any work is queued. With an explicit length, g_utf8_validate also rejects a zero
// byte inside the text; empty text passes.
ShellResult<void> ShellApp::set_clipboard_text(std::string text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return std::unexpected(ShellError{"the clipboard takes UTF-8 text only"});
  }
  auto answer = queue_->call([text = std::move(text)]() -> ShellResult<void> {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::unexpected(ShellError{"no display"});
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    if (clipboard == nullptr) return std::unexpected(ShellError{"no clipboard on this display"});
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    return {};
  });
  if (!answer) return std::unexpected(ShellError{"the event loop has ended"});
  return *answer;
}

}  // namespace qp::shell::gtk
