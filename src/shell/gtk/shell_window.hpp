// A window of the GTK shell: one GtkWindow holding one WebKitWebView of the
// same label. Operations from a worker thread are posted to the main thread
// in order; queries wait there for the answer.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/window_config.hpp"
#include "glib/owning_ptr.hpp"
#include "shell/gtk/main_queue.hpp"
#include "shell/window.hpp"

namespace qp::shell::gtk {

// Keeps the user from resizing the window: equal minimum and maximum size.
void fix_window_size(GtkWindow* window, int width, int height);

class ShellWindow final : public Window, public std::enable_shared_from_this<ShellWindow> {
 public:
  using EventSink = std::function<void(ShellWindow&, const WindowEvent&)>;

  // Main thread. Takes a reference on `window`; `view` is its child.
  ShellWindow(const config::WindowConfig& config, GtkWindow* window, WebKitWebView* view,
              std::shared_ptr<MainQueue> queue, EventSink events);
  ~ShellWindow() override;

  const std::string& label() const override { return label_; }

  ShellResult<void> show() override;
  ShellResult<void> hide() override;
  ShellResult<void> set_focus() override;
  ShellResult<void> unminimize() override;
  ShellResult<bool> is_visible() override;

  std::optional<MonitorInfo> current_monitor() override;
  ShellResult<PhysicalSize> outer_size() override;
  ShellResult<PhysicalPosition> outer_position() override;
  ShellResult<void> set_position(PhysicalPosition position) override;
  ShellResult<void> set_size(LogicalSize size) override;
  ShellResult<void> set_visible_on_all_workspaces(bool visible) override;

  ShellResult<void> start_dragging() override;
  ShellResult<void> toggle_maximize() override;
  ShellResult<NativeWindowRef> native_window_handle() override;

  // Main thread only.
  GtkWindow* gtk_window() const { return window_.get(); }
  WebKitWebView* web_view() const { return destroyed_ ? nullptr : view_; }
  bool destroyed() const { return destroyed_; }
  // Destroys the widgets at the end of the run, telling the program nothing.
  void destroy();

 private:
  struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
  };
  struct Extents {
    int left = 0, top = 0, right = 0, bottom = 0;
  };

  // Runs `action` on the main thread, now or posted; fails once destroyed.
  ShellResult<void> act(std::function<void(ShellWindow&)> action);
  template <class T>
  ShellResult<T> ask(std::function<ShellResult<T>(ShellWindow&)> query);

  void connect_signals();
  int scale() const;
  bool mapped() const;
  Point outer_position_logical() const;
  Point outer_size_logical() const;
  void on_configure(const GdkEventConfigure& event);
  void on_destroy();
  void deliver(const WindowEvent& event);
  guint32 event_time() const;

  static gboolean on_configure_event(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy_signal(GtkWidget*, gpointer self);

  std::string label_;
  bool resizable_;
  std::optional<double> min_width_;
  std::optional<double> min_height_;
  glib::GObjectPtr<GtkWindow> window_;
  WebKitWebView* view_;  // the window's child
  std::shared_ptr<MainQueue> queue_;
  EventSink events_;
  std::atomic<bool> destroyed_{false};
  bool sticky_ = false;

  // Geometry in logical pixels (GTK's units): the client area's last
  // configured origin and size, the frame around it, and what the program
  // asked for that no configure event has confirmed yet.
  Point client_origin_;
  Point client_size_;
  Extents frame_;
  Point reported_position_;
  Point reported_size_;
  std::optional<Point> requested_position_;
  std::optional<Point> requested_size_;
  std::chrono::steady_clock::time_point requested_position_at_;
  std::chrono::steady_clock::time_point requested_size_at_;
};

}  // namespace qp::shell::gtk
