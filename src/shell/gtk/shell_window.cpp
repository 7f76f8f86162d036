/*
 * Lets any thread drive one GtkWindow while GTK itself is used on the main thread. Changes go
 * through act(), which runs them at once or queues them, and questions through ask(), which brings
 * an answer back; both need the object to be held by a shared_ptr. Configure events keep the
 * cached client area and frame up to date, and positions and sizes are read from that cache, with
 * a recent request taking precedence. Window signals become events for the program until
 * destroyed_ is set, after which operations report a closed window.
 */
#include "shell/gtk/shell_window.hpp"

#include <gdk/gdkx.h>

#include <cmath>
#include <exception>

#include "shell/call_handler.hpp"
#include "shell/gtk/gobject_util.hpp"
#include "shell/gtk/log_line.hpp"

namespace qp::shell::gtk {

namespace {

// A move or resize the window manager never grants would otherwise hide the real geometry for
// ever. The age is checked in on_configure().
constexpr auto kUnconfirmedRequestLifetime = std::chrono::seconds(1);

ShellError closed_error() { return ShellError{"the window is closed"}; }
ShellError loop_ended_error() { return ShellError{"the event loop has ended"}; }

// Rounds to the nearest unit, halves away from zero: 101 at scale 2 is 50.5 and gives 51, where
// whole division would give 50.
int to_logical(std::int32_t physical, int scale) {
  return static_cast<int>(std::lround(static_cast<double>(physical) / scale));
}

// Without the check a negative length would wrap to a huge unsigned number; -1 would become
// 4294967295.
std::uint32_t to_physical_size(int logical, int scale) {
  return logical <= 0 ? 0u
                      : static_cast<std::uint32_t>(logical) * static_cast<std::uint32_t>(scale);
}

void disconnect_signals(GtkWindow* window, gpointer self) {
  g_signal_handlers_disconnect_matched(window, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, self);
}

}  // namespace

// Equal minimum and maximum pin the size. A later call replaces these hints, which is how a window
// the user cannot resize still changes size from code.
void fix_window_size(GtkWindow* window, int width, int height) {
  GdkGeometry hints{};
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  gtk_window_set_geometry_hints(window, nullptr, &hints,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

ShellWindow::ShellWindow(const config::WindowConfig& config, GtkWindow* window, WebKitWebView* view,
                         std::shared_ptr<MainQueue> queue, EventSink events)
    : label_(config.label),
      resizable_(config.resizable),
      min_width_(config.min_width),
      min_height_(config.min_height),
      window_(glib::GObjectPtr<GtkWindow>::ref(window)),
      view_(view),
      queue_(std::move(queue)),
      events_(std::move(events)) {
  gtk_window_get_position(window_.get(), &client_origin_.x, &client_origin_.y);
  gtk_window_get_size(window_.get(), &client_size_.x, &client_size_.y);
  // Starting from the current geometry keeps the first configure event from being reported as a
  // move or resize when nothing has changed.
  reported_position_ = client_origin_;
  reported_size_ = client_size_;
  connect_signals();
}

ShellWindow::~ShellWindow() {
  // The last holder may be a worker thread; GTK objects go back to the main
  // one (a destroyed window has no handlers left to call into this object).
  if (queue_->on_main_thread()) {
    disconnect_signals(window_.get(), this);
    return;
  }
  // The reference goes along to the main thread (and is dropped unrun,
  // leaked, only once the loop has ended).
  queue_->post([window = window_.release(), self = static_cast<gpointer>(this)] {
    const auto held = glib::GObjectPtr<GtkWindow>::adopt(window);
    // `self` serves only as an address to match handlers by; the object it pointed to is already
    // gone and must not be used here.
    disconnect_signals(held.get(), self);
  });
}

void ShellWindow::connect_signals() {
  connect(window_.get(), "configure-event", &on_configure_event, this);
  connect(window_.get(), "focus-in-event", &on_focus_in, this);
  connect(window_.get(), "focus-out-event", &on_focus_out, this);
  connect(window_.get(), "delete-event", &on_delete, this);
  connect(window_.get(), "destroy", &on_destroy_signal, this);
}

// ---- threading ---------------------------------------------------------------

ShellResult<void> ShellWindow::act(std::function<void(ShellWindow&)> action) {
  // On the main thread the action has run by the time this returns. From another thread success
  // means only that it was queued, so an action cannot report a failure of its own.
  if (destroyed_) return std::unexpected(closed_error());
  if (queue_->on_main_thread()) {
    action(*this);
    return {};
  }
  // The queued action shares ownership, so the object lives until it has run. The flag is tested
  // again there because the window may be destroyed in between.
  auto self = shared_from_this();
  if (!queue_->post([self, action = std::move(action)] {
        if (!self->destroyed_) action(*self);
      })) {
    return std::unexpected(loop_ended_error());
  }
  return {};
}

template <class T>
ShellResult<T> ShellWindow::ask(std::function<ShellResult<T>(ShellWindow&)> query) {
  if (destroyed_) return std::unexpected(closed_error());
  auto self = shared_from_this();
  auto answer = queue_->call([self, query = std::move(query)]() -> ShellResult<T> {
    if (self->destroyed_) return std::unexpected(closed_error());
    return query(*self);
  });
  if (!answer) return std::unexpected(loop_ended_error());
  // Two results are nested: the outer one tells whether the query ran at all, the inner one what
  // it answered, which may itself be an error.
  return std::move(*answer);
}

// ---- geometry ----------------------------------------------------------------

int ShellWindow::scale() const {
  const int factor = gtk_widget_get_scale_factor(as<GtkWidget>(window_.get()));
  // Never below 1, as to_logical() divides by it.
  return factor > 0 ? factor : 1;
}

bool ShellWindow::mapped() const { return gtk_widget_get_mapped(as<GtkWidget>(window_.get())); }

// A pending request wins, so a caller who sets a position and reads it back gets its own value
// before the window manager has answered. Otherwise the frame is taken off: a client origin of
// (110, 230) with a frame of 10 left and 30 top gives (100, 200).
ShellWindow::Point ShellWindow::outer_position_logical() const {
  if (requested_position_) return *requested_position_;
  return {client_origin_.x - frame_.left, client_origin_.y - frame_.top};
}

ShellWindow::Point ShellWindow::outer_size_logical() const {
  // Requests name the client size, so the frame is added to requested and actual sizes alike.
  const Point client = requested_size_.value_or(client_size_);
  return {client.x + frame_.left + frame_.right, client.y + frame_.top + frame_.bottom};
}

void ShellWindow::on_configure(const GdkEventConfigure& event) {
  // The event's numbers serve while the window is unmapped; once it is mapped, the origin is read
  // from the GDK window instead.
  client_origin_ = {event.x, event.y};
  client_size_ = {event.width, event.height};
  if (mapped()) {
    GdkWindow* gdk_window = gtk_widget_get_window(as<GtkWidget>(window_.get()));
    GdkRectangle frame{};
    int origin_x = 0;
    int origin_y = 0;
    gdk_window_get_frame_extents(gdk_window, &frame);
    gdk_window_get_origin(gdk_window, &origin_x, &origin_y);
    client_origin_ = {origin_x, origin_y};
    // With the origin at (110, 230), a client of 800 by 600 and an outer rectangle at (100, 200)
    // of 820 by 640, the frame is 10 left, 30 top, 100 + 820 - 110 - 800 = 10 right and 200 + 640
    // - 230 - 600 = 10 bottom.
    frame_ = {origin_x - frame.x, origin_y - frame.y,
              frame.x + frame.width - origin_x - event.width,
              frame.y + frame.height - origin_y - event.height};
    // A negative edge means the extents and the client area do not fit together, so the window is
    // treated as having no frame.
    if (frame_.left < 0 || frame_.top < 0 || frame_.right < 0 || frame_.bottom < 0) frame_ = {};
  }
  const auto now = std::chrono::steady_clock::now();
  const Point outer{client_origin_.x - frame_.left, client_origin_.y - frame_.top};
  // A request is dropped once it is met or too old. Positions are compared with the frame's
  // corner, sizes with the client area, as each was requested.
  if (requested_position_ && (*requested_position_ == outer ||
                              now - requested_position_at_ > kUnconfirmedRequestLifetime)) {
    requested_position_.reset();
  }
  if (requested_size_ && (*requested_size_ == client_size_ ||
                          now - requested_size_at_ > kUnconfirmedRequestLifetime)) {
    requested_size_.reset();
  }
  // Still prefers a pending request, so a move may be reported with the requested place before it
  // is confirmed. The events carry no numbers; handlers read the geometry themselves.
  const Point position = outer_position_logical();
  const Point size = outer_size_logical();
  if (position != reported_position_) {
    // Stored before delivery, so a configure event raised by the handler is compared with the new
    // value and the same move is not reported twice.
    reported_position_ = position;
    deliver(WindowEvent{WindowEvent::Kind::Moved, false, nullptr});
  }
  if (size != reported_size_) {
    reported_size_ = size;
    deliver(WindowEvent{WindowEvent::Kind::Resized, false, nullptr});
  }
}

// Window managers may refuse focus to a request without a proper timestamp. Outside an event the X
// server is asked for its time; on other backends GDK_CURRENT_TIME has to do.
guint32 ShellWindow::event_time() const {
  const guint32 current = gtk_get_current_event_time();
  if (current != GDK_CURRENT_TIME) return current;
  GdkWindow* gdk_window = gtk_widget_get_window(as<GtkWidget>(window_.get()));
  if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) {
    return gdk_x11_get_server_time(gdk_window);
  }
  return GDK_CURRENT_TIME;
}

// ---- operations ----------------------------------------------------------------

ShellResult<void> ShellWindow::show() {
  return act([](ShellWindow& w) {
    // Read before showing, since afterwards the window may already count as mapped.
    const bool was_mapped = w.mapped();
    gtk_widget_show(as<GtkWidget>(w.window_.get()));

    // Showing does nothing for a window that is already visible, so raising is what brings it to
    // the front. There is no GDK window before the widget is realized.
    if (GdkWindow* gdk_window = gtk_widget_get_window(as<GtkWidget>(w.window_.get()))) {
      gdk_window_raise(gdk_window);
    }
    // A window manager may drop the all-workspaces state a window had before it was mapped.
    if (w.sticky_ && !was_mapped) gtk_window_stick(w.window_.get());
  });
}

ShellResult<void> ShellWindow::hide() {
  return act([](ShellWindow& w) { gtk_widget_hide(as<GtkWidget>(w.window_.get())); });
}

ShellResult<void> ShellWindow::set_focus() {
  return act([](ShellWindow& w) {
    // Presenting would also show a hidden window, so a hidden one is left alone.
    if (!gtk_widget_get_visible(as<GtkWidget>(w.window_.get()))) return;
    gtk_window_present_with_time(w.window_.get(), w.event_time());
  });
}

ShellResult<void> ShellWindow::unminimize() {
  return act([](ShellWindow& w) { gtk_window_deiconify(w.window_.get()); });
}

ShellResult<bool> ShellWindow::is_visible() {
  return ask<bool>([](ShellWindow& w) -> ShellResult<bool> {
    return gtk_widget_get_visible(as<GtkWidget>(w.window_.get())) != FALSE;
  });
}

std::optional<MonitorInfo> ShellWindow::current_monitor() {
  auto answer = ask<MonitorInfo>([](ShellWindow& w) -> ShellResult<MonitorInfo> {
    GdkDisplay* display = gtk_widget_get_display(as<GtkWidget>(w.window_.get()));
    GdkMonitor* monitor = nullptr;
    GdkWindow* gdk_window = gtk_widget_get_window(as<GtkWidget>(w.window_.get()));
    // An unmapped window is on no monitor yet, so the centre of its remembered rectangle decides:
    // at x = 100 and 800 wide, the point is 500. The primary monitor is the last resort.
    if (gdk_window != nullptr && w.mapped()) {
      monitor = gdk_display_get_monitor_at_window(display, gdk_window);
    } else {
      const Point at = w.outer_position_logical();
      const Point size = w.outer_size_logical();
      monitor = gdk_display_get_monitor_at_point(display, at.x + size.x / 2, at.y + size.y / 2);
    }
    if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) return std::unexpected(ShellError{"no monitor"});
    GdkRectangle area{};
    // The work area leaves out panels and docks. It comes in GDK units, so 1920 by 1040 at factor
    // 2 is returned as 3840 by 2080.
    gdk_monitor_get_workarea(monitor, &area);
    const int factor = std::max(1, gdk_monitor_get_scale_factor(monitor));
    return MonitorInfo{
        PhysicalPosition{area.x * factor, area.y * factor},
        PhysicalSize{to_physical_size(area.width, factor), to_physical_size(area.height, factor)},
        static_cast<double>(factor)};
  });
  // A closed window, an ended loop and a missing monitor all look the same to the caller.
  if (!answer) return std::nullopt;
  return *answer;
}

ShellResult<PhysicalSize> ShellWindow::outer_size() {
  return ask<PhysicalSize>([](ShellWindow& w) -> ShellResult<PhysicalSize> {
    const Point size = w.outer_size_logical();
    const int factor = w.scale();
    return PhysicalSize{to_physical_size(size.x, factor), to_physical_size(size.y, factor)};
  });
}

ShellResult<PhysicalPosition> ShellWindow::outer_position() {
  return ask<PhysicalPosition>([](ShellWindow& w) -> ShellResult<PhysicalPosition> {
    const Point at = w.outer_position_logical();
    const int factor = w.scale();
    return PhysicalPosition{at.x * factor, at.y * factor};
  });
}

ShellResult<void> ShellWindow::set_position(PhysicalPosition position) {
  return act([position](ShellWindow& w) {
    const int factor = w.scale();
    // GTK places windows in whole logical units, so not every pixel can be reached: 101 at scale 2
    // becomes 51 and reads back as 102.
    const Point target{to_logical(position.x, factor), to_logical(position.y, factor)};
    gtk_window_move(w.window_.get(), target.x, target.y);
    w.requested_position_ = target;
    w.requested_position_at_ = std::chrono::steady_clock::now();
  });
}

ShellResult<void> ShellWindow::set_size(LogicalSize size) {
  // Checked on the calling thread, because an action queued by act() has no way to return this
  // error.
  if (!std::isfinite(size.width) || !std::isfinite(size.height)) {
    return std::unexpected(ShellError{"the size is not a finite number"});
  }
  return act([size](ShellWindow& w) {
    // The limits apply in order: at least 1, at least the configured minimum, then the cap, which
    // therefore wins. A width of 300 with a minimum of 360 gives 360.
    double width = std::max(1.0, size.width);
    double height = std::max(1.0, size.height);
    if (w.min_width_) width = std::max(width, *w.min_width_);
    if (w.min_height_) height = std::max(height, *w.min_height_);
    const Point target{static_cast<int>(std::lround(std::min(width, 32767.0))),
                       static_cast<int>(std::lround(std::min(height, 32767.0)))};
    // The hints are moved first, because GTK holds a resize within them and the old ones would
    // keep the old size.
    if (!w.resizable_) fix_window_size(w.window_.get(), target.x, target.y);
    gtk_window_resize(w.window_.get(), target.x, target.y);
    w.requested_size_ = target;
    w.requested_size_at_ = std::chrono::steady_clock::now();
  });
}

ShellResult<void> ShellWindow::set_visible_on_all_workspaces(bool visible) {
  return act([visible](ShellWindow& w) {
    // Remembered so that show() can apply it again when the window is next mapped.
    w.sticky_ = visible;
    if (visible) {
      gtk_window_stick(w.window_.get());
    } else {
      gtk_window_unstick(w.window_.get());
    }
  });
}

ShellResult<void> ShellWindow::start_dragging() {
  return act([](ShellWindow& w) {
    GdkDisplay* display = gtk_widget_get_display(as<GtkWidget>(w.window_.get()));
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    // Nothing is dragged without a pointer or while the window is unmapped, yet the caller still
    // gets a success. The drag begins with button 1 at the pointer's present position.
    if (pointer == nullptr || !w.mapped()) return;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(w.window_.get(), 1, x, y, w.event_time());
  });
}

ShellResult<void> ShellWindow::toggle_maximize() {
  return act([](ShellWindow& w) {
    if (gtk_window_is_maximized(w.window_.get())) {
      gtk_window_unmaximize(w.window_.get());
    } else {
      gtk_window_maximize(w.window_.get());
    }
  });
}

ShellResult<NativeWindowRef> ShellWindow::native_window_handle() {
  // Does not pass through the queue, as it only hands out the pointer. No reference is added, so
  // the pointer must not be used beyond this object's hold on the window.
  if (destroyed_) return std::unexpected(closed_error());
  return static_cast<NativeWindowRef>(window_.get());
}

// Must run on the main thread, since it calls GTK directly. Destroying emits "destroy" before it
// returns, so the handler is cleared first; on_destroy() still sets the flag.
void ShellWindow::destroy() {
  if (destroyed_) return;
  events_ = nullptr;  // the program hears nothing of the shell's own teardown
  gtk_widget_destroy(as<GtkWidget>(window_.get()));
}

// ---- events ------------------------------------------------------------------

void ShellWindow::deliver(const WindowEvent& event) {
  if (!events_) return;
  call_handler("window event", [&] { events_(*this, event); });
}

void ShellWindow::on_destroy() {
  // GTK may emit "destroy" more than once; the exchange lets only the first through. The flag is
  // up before the program is told, so operations called from its handler report a closed window.
  if (destroyed_.exchange(true)) return;
  deliver(WindowEvent{WindowEvent::Kind::Destroyed, false, nullptr});
}

gboolean ShellWindow::on_configure_event(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  static_cast<ShellWindow*>(self)->on_configure(*event);
  // FALSE lets GTK's own handler run as well, which it needs to lay out the contents at the new
  // size.
  return FALSE;
}

gboolean ShellWindow::on_focus_in(GtkWidget*, GdkEventFocus*, gpointer self) {
  static_cast<ShellWindow*>(self)->deliver(WindowEvent{WindowEvent::Kind::Focused, true, nullptr});
  return FALSE;
}

gboolean ShellWindow::on_focus_out(GtkWidget*, GdkEventFocus*, gpointer self) {
  static_cast<ShellWindow*>(self)->deliver(WindowEvent{WindowEvent::Kind::Focused, false, nullptr});
  return FALSE;
}

gboolean ShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  auto request = std::make_shared<CloseRequest>();
  // The answer is read as soon as the handler returns, so a close can be prevented only from
  // within it; a shared request kept for later has no further effect.
  window->deliver(WindowEvent{WindowEvent::Kind::CloseRequested, false, request});
  // TRUE keeps the window; FALSE lets GTK destroy it.
  return request->prevented() ? TRUE : FALSE;
}

void ShellWindow::on_destroy_signal(GtkWidget*, gpointer self) {
  static_cast<ShellWindow*>(self)->on_destroy();
}

}  // namespace qp::shell::gtk
