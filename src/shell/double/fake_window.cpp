/*
 * Keeps a window's state in plain fields behind one mutex. Each operation of the Window interface
 * takes the lock, logs itself through record(), and returns early if it is switched to fail,
 * before it touches the state. The set-up and observation methods take the same lock but skip
 * record(), so a test can arrange and read the window without adding to the log. The mutex is not
 * recursive, so a method that holds it must not call another one that locks.
 */
#include "shell/double/fake_window.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace qp::shell::fake {

namespace {

// Compares the whole entry, which works because queries are logged without arguments. A new query
// must be added here, or actions() will report it as a mutation.
bool is_query(std::string_view entry) {
  return entry == "is_visible" || entry == "current_monitor" || entry == "outer_size" ||
         entry == "outer_position" || entry == "native_window_handle";
}

// Converts one logical length to physical pixels, held within the range of uint32. For example,
// 380.25 at scale 2.0 gives 760.5, which rounds to 761.
std::uint32_t scaled_pixels(double logical, double scale) {
  const double pixels = std::round(logical * scale);
  // Written as a negated comparison so that NaN, like zero and negative values, ends up as 0.
  if (!(pixels > 0)) return 0;
  // Checked before the cast, because converting a double that is out of range for the integer type
  // is undefined behaviour.
  if (pixels >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(pixels);
}

}  // namespace

// Without a precision argument, to_chars writes the shortest text that reads back as the same
// double, independent of the locale. It adds no terminator, so the string is built from the end
// pointer. The shortest form of any double fits easily in 64 characters.
std::string decimal_text(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

FakeWindow::FakeWindow(std::string label, std::shared_ptr<OperationLog> app_log)
    : label_(std::move(label)), app_log_(std::move(app_log)) {}

// Must be called with mutex_ held, since it changes log_ and reads failing_. The entry carries the
// arguments while the operation is the bare name, so fail("set_position") matches whatever the
// coordinates are.
bool FakeWindow::record(std::string_view operation, std::string entry) {
  // Comes first because the next line moves the entry away. The app's log has its own mutex and
  // never calls back into the window, so taking it under mutex_ cannot deadlock.
  if (app_log_) app_log_->add(label_ + "." + entry);
  log_.push_back(std::move(entry));
  return failing_.contains(operation);
}

// Reads only the constant label, so it needs no lock of its own; its callers already hold mutex_.
ShellError FakeWindow::failure(std::string_view operation) const {
  return ShellError{std::string(operation) + " failed on window " + label_};
}

ShellResult<void> FakeWindow::show() {
  std::lock_guard lock(mutex_);
  if (record("show", "show")) return std::unexpected(failure("show"));
  visible_ = true;
  return {};
}

ShellResult<void> FakeWindow::hide() {
  std::lock_guard lock(mutex_);
  if (record("hide", "hide")) return std::unexpected(failure("hide"));
  visible_ = false;
  focused_ = false;
  return {};
}

ShellResult<void> FakeWindow::set_focus() {
  std::lock_guard lock(mutex_);
  if (record("set_focus", "set_focus")) return std::unexpected(failure("set_focus"));
  focused_ = true;
  return {};
}

ShellResult<void> FakeWindow::unminimize() {
  std::lock_guard lock(mutex_);
  if (record("unminimize", "unminimize")) return std::unexpected(failure("unminimize"));
  minimized_ = false;
  return {};
}

ShellResult<bool> FakeWindow::is_visible() {
  std::lock_guard lock(mutex_);
  if (record("is_visible", "is_visible")) return std::unexpected(failure("is_visible"));
  return visible_;
}

std::optional<MonitorInfo> FakeWindow::current_monitor() {
  std::lock_guard lock(mutex_);
  // The return type has no room for an error, so a failure looks the same to the caller as a
  // window without a monitor.
  if (record("current_monitor", "current_monitor")) return std::nullopt;
  return monitor_;
}

ShellResult<PhysicalSize> FakeWindow::outer_size() {
  std::lock_guard lock(mutex_);
  if (record("outer_size", "outer_size")) return std::unexpected(failure("outer_size"));
  return size_;
}

ShellResult<PhysicalPosition> FakeWindow::outer_position() {
  std::lock_guard lock(mutex_);
  if (record("outer_position", "outer_position")) {
    return std::unexpected(failure("outer_position"));
  }
  return position_;
}

ShellResult<void> FakeWindow::set_position(PhysicalPosition position) {
  std::lock_guard lock(mutex_);
  if (record("set_position",
             "set_position " + std::to_string(position.x) + "," + std::to_string(position.y))) {
    return std::unexpected(failure("set_position"));
  }
  position_ = position;
  return {};
}

ShellResult<void> FakeWindow::set_size(LogicalSize size) {
  std::lock_guard lock(mutex_);
  if (record("set_size",
             "set_size " + decimal_text(size.width) + "," + decimal_text(size.height))) {
    return std::unexpected(failure("set_size"));
  }
  // The scale is taken at the time of the call. A monitor set later does not rescale size_, so
  // tests should call set_monitor() before set_size().
  const double scale = monitor_ ? monitor_->scale_factor : 1.0;
  size_ = PhysicalSize{scaled_pixels(size.width, scale), scaled_pixels(size.height, scale)};
  // Kept unscaled and unrounded, so a test can check the exact request whatever the monitor.
  last_logical_size_ = size;
  return {};
}

ShellResult<void> FakeWindow::set_visible_on_all_workspaces(bool visible) {
  std::lock_guard lock(mutex_);
  if (record("set_visible_on_all_workspaces",
             std::string("set_visible_on_all_workspaces ") + (visible ? "true" : "false"))) {
    return std::unexpected(failure("set_visible_on_all_workspaces"));
  }
  all_workspaces_ = visible;
  return {};
}

ShellResult<void> FakeWindow::start_dragging() {
  std::lock_guard lock(mutex_);
  if (record("start_dragging", "start_dragging")) {
    return std::unexpected(failure("start_dragging"));
  }
  // Dragging changes no state; the log entry is the only trace of the call.
  return {};
}

ShellResult<void> FakeWindow::toggle_maximize() {
  std::lock_guard lock(mutex_);
  if (record("toggle_maximize", "toggle_maximize")) {
    return std::unexpected(failure("toggle_maximize"));
  }
  // No maximised state is kept, so position and size stay as they were.
  return {};
}

ShellResult<NativeWindowRef> FakeWindow::native_window_handle() {
  std::lock_guard lock(mutex_);
  if (record("native_window_handle", "native_window_handle")) {
    return std::unexpected(failure("native_window_handle"));
  }
  // There is no native window behind this one, so a successful call still yields a null handle.
  return NativeWindowRef{nullptr};
}

void FakeWindow::set_visible(bool visible) {
  std::lock_guard lock(mutex_);
  visible_ = visible;
}
void FakeWindow::set_focused(bool focused) {
  std::lock_guard lock(mutex_);
  focused_ = focused;
}
void FakeWindow::set_minimized(bool minimized) {
  std::lock_guard lock(mutex_);
  minimized_ = minimized;
}
void FakeWindow::set_outer_position(PhysicalPosition position) {
  std::lock_guard lock(mutex_);
  position_ = position;
}
void FakeWindow::set_outer_size(PhysicalSize size) {
  std::lock_guard lock(mutex_);
  size_ = size;
}
void FakeWindow::set_monitor(std::optional<MonitorInfo> monitor) {
  std::lock_guard lock(mutex_);
  monitor_ = monitor;
}
void FakeWindow::fail(std::string_view operation) {
  std::lock_guard lock(mutex_);
  // A set, so failing an operation twice is still undone by a single succeed().
  failing_.emplace(operation);
}
void FakeWindow::succeed(std::string_view operation) {
  std::lock_guard lock(mutex_);
  // An operation that was not failing is left alone.
  if (const auto it = failing_.find(operation); it != failing_.end()) failing_.erase(it);
}

bool FakeWindow::visible() const {
  std::lock_guard lock(mutex_);
  return visible_;
}
bool FakeWindow::focused() const {
  std::lock_guard lock(mutex_);
  return focused_;
}
bool FakeWindow::minimized() const {
  std::lock_guard lock(mutex_);
  return minimized_;
}
bool FakeWindow::on_all_workspaces() const {
  std::lock_guard lock(mutex_);
  return all_workspaces_;
}
PhysicalPosition FakeWindow::position() const {
  std::lock_guard lock(mutex_);
  return position_;
}
PhysicalSize FakeWindow::size() const {
  std::lock_guard lock(mutex_);
  return size_;
}
std::optional<LogicalSize> FakeWindow::last_logical_size() const {
  std::lock_guard lock(mutex_);
  return last_logical_size_;
}
std::vector<std::string> FakeWindow::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}
// Filters a copy, so the queries remain in log().
std::vector<std::string> FakeWindow::actions() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  std::ranges::copy_if(log_, std::back_inserter(out),
                       [](const std::string& entry) { return !is_query(entry); });
  return out;
}
void FakeWindow::clear_log() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

}  // namespace qp::shell::fake
