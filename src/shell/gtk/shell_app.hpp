// The running GTK shell: the application handle the program sees, its three
// windows with their web views, their page channels, the program's URI
// scheme and the tray.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/app_context.hpp"
#include "glib/owning_ptr.hpp"
#include "shell/app.hpp"
#include "shell/builder.hpp"
#include "shell/facilities/instance_lock.hpp"
#include "shell/gtk/main_queue.hpp"
#include "shell/gtk/page_channel.hpp"
#include "shell/gtk/page_process_watch.hpp"
#include "shell/gtk/shell_notice.hpp"
#include "shell/gtk/shell_tray.hpp"
#include "shell/gtk/shell_window.hpp"
#include "shell/invoke_router.hpp"
#include "shell/runtime.hpp"

namespace qp::shell::gtk {

struct ShellHandlers {
  InvokeHandler invoke;
  WindowEventHandler window_event;
  SetupHandler setup;
  ReopenHandler reopen;
};

class ShellApp final : public App, public std::enable_shared_from_this<ShellApp> {
 public:
  // Main thread, after gtk_init. `claim` (may be null), the instance lock this
  // process holds, outlives the application: its hand-over pipe calls the
  // reopen handler.
  ShellApp(config::AppContext context, ShellHandlers handlers,
           std::vector<std::unique_ptr<Facility>> facilities,
           facilities::InstanceLock* claim = nullptr);
  ~ShellApp() override;

  // Runs the event loop until request_exit; returns the exit code.
  int run();

  std::shared_ptr<Window> find_window(std::string_view label) override;
  std::vector<std::shared_ptr<Window>> windows() override;
  ShellResult<void> emit_to(std::string_view target, std::string_view event,
                            const nlohmann::json& payload) override;
  ShellResult<void> emit(std::string_view event, const nlohmann::json& payload) override;
  void request_exit(int code) override;
  ShellResult<void> run_on_main_thread(std::function<void()> task) override;
  bool on_main_thread() const override { return queue_->on_main_thread(); }
  Runtime& runtime() override { return runtime_; }
  // Before the tray icon's first event, the rectangle its tray shows it in
  // (ShellTray::report_place_before_events).
  TrayRectSlot& tray_rect_state() override;
  ShellResult<void> set_activation_policy(ActivationPolicy policy) override;
  ShellResult<RgbaImage> decode_png(std::span<const std::uint8_t> png) override;
  ShellResult<void> build_tray_icon(TraySpec spec) override;
  ShellResult<void> set_clipboard_text(std::string text) override;
  ShellResult<void> show_notice(NoticeSpec spec) override;
  void close_notice(std::string_view id) override;

  // For the shell's own tests and benchmarks.
  const std::string& invoke_key() const { return key_; }
  const config::AppContext& context() const { return context_; }
  WebKitWebContext* web_context() const { return web_context_.get(); }
  ShellTray* tray(std::size_t index) const {
    return index < trays_.size() ? trays_[index].get() : nullptr;
  }
  ShellNotice* notice(std::string_view id) const;

 private:
  void on_ready();
  // Calls the reopen handler when later starts asked through the claim's
  // pipe, and answers them; looks at the pipe every second and makes it
  // again when it was replaced.
  void listen_for_reopen();
  void watch_hand_over();
  void keep_hand_over();
  void on_reopen_requests();
  // Ends the run's threads, windows and tray once; the facilities let go of
  // the application, so nothing of theirs keeps it alive.
  void tear_down();
  // A window of `config`: its toplevel, its web view with the page bridge,
  // the page-process watch, and the page loading.
  void create_window(const config::WindowConfig& config);
  glib::GObjectPtr<WebKitUserContentManager> new_content_manager() const;
  WebKitWebView* new_web_view(WebKitUserContentManager* content);
  GtkWindow* new_toplevel(const config::WindowConfig& config) const;
  void on_window_event(ShellWindow& window, const WindowEvent& event);
  // A call from a window's page, checked by its channel, to the router.
  void route_page_call(ShellWindow& window, PageCall call);
  void dispatch_event(const std::string& target, const std::string& script, bool to_all);
  std::vector<std::shared_ptr<ShellWindow>> window_list();

  config::AppContext context_;
  ShellHandlers handlers_;
  std::shared_ptr<MainQueue> queue_;
  // Before the router: the facilities' timers and tasks belong to the
  // runtime's io_context, so the router must go first.
  Runtime runtime_;
  InvokeRouter router_;
  TrayRectSlot tray_rect_;
  std::string key_;
  std::string bridge_source_;

  glib::GObjectPtr<WebKitWebContext> web_context_;
  glib::GObjectPtr<WebKitSettings> settings_;
  glib::GPtr<GMainLoop> loop_;

  std::mutex windows_mutex_;
  std::vector<std::shared_ptr<ShellWindow>> windows_;
  std::vector<std::unique_ptr<PageChannel>> channels_;
  std::vector<std::unique_ptr<PageProcessWatch>> page_watches_;
  WebKitWebView* first_view_ = nullptr;
  std::vector<std::unique_ptr<ShellTray>> trays_;
  std::vector<std::unique_ptr<ShellNotice>> notices_;
  facilities::InstanceLock* claim_ = nullptr;
  guint reopen_source_ = 0;
  guint hand_over_check_source_ = 0;

  std::atomic<int> exit_code_{0};
  std::atomic<bool> exit_requested_{false};
  bool ran_ = false;
  bool torn_down_ = false;
};

}  // namespace qp::shell::gtk
