// An in-memory shell::Window for tests.
//
// State: visible, focused, minimised, visible on all workspaces, the outer
// position and size in physical pixels, and an optional monitor (work area and
// scale factor). Every call is thread-safe and is appended to the window's own
// log (and, when the window belongs to a FakeApp, to the app's log as
// "<label>.<entry>"). Entries, in the form they are logged:
//   mutations: "show", "hide", "set_focus", "unminimize", "set_position X,Y",
//              "set_size W,H" (the logical size as given, shortest decimal),
//              "set_visible_on_all_workspaces true|false", "start_dragging",
//              "toggle_maximize"
//   queries:   "is_visible", "current_monitor", "outer_size", "outer_position",
//              "native_window_handle"
// A call is logged whether or not it fails. fail("<operation>") makes that
// operation fail from then on (queries return an error, current_monitor
// returns nothing) and leave the state alone; succeed("<operation>") undoes it.
//
// set_size(logical) sets the physical size to the logical size times the
// monitor's scale factor (1.0 without a monitor), each rounded to the nearest
// integer with halves away from zero; the top-left corner stays where it is.
// show() makes the window visible (it stays minimised); hide() makes it
// invisible and unfocused; set_focus() focuses it; unminimize() clears the
// minimised state.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/double/operation_log.hpp"
#include "shell/window.hpp"

namespace qp::shell::fake {

class FakeWindow final : public Window {
 public:
  explicit FakeWindow(std::string label, std::shared_ptr<OperationLog> app_log = nullptr);

  // ---- shell::Window ----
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

  // ---- set-up by tests (not logged) ----
  void set_visible(bool visible);
  void set_focused(bool focused);
  void set_minimized(bool minimized);
  void set_outer_position(PhysicalPosition position);
  void set_outer_size(PhysicalSize size);
  void set_monitor(std::optional<MonitorInfo> monitor);
  void fail(std::string_view operation);
  void succeed(std::string_view operation);

  // ---- observation by tests ----
  bool visible() const;
  bool focused() const;
  bool minimized() const;
  bool on_all_workspaces() const;
  PhysicalPosition position() const;
  PhysicalSize size() const;
  // The last logical size given to set_size, if any.
  std::optional<LogicalSize> last_logical_size() const;
  std::vector<std::string> log() const;
  // The log without the queries.
  std::vector<std::string> actions() const;
  void clear_log();

 private:
  // Logs `entry`; true when `operation` is switched to fail.
  bool record(std::string_view operation, std::string entry);
  ShellError failure(std::string_view operation) const;

  const std::string label_;
  std::shared_ptr<OperationLog> app_log_;
  mutable std::mutex mutex_;
  std::vector<std::string> log_;
  std::set<std::string, std::less<>> failing_;
  bool visible_ = false;
  bool focused_ = false;
  bool minimized_ = false;
  bool all_workspaces_ = false;
  PhysicalPosition position_;
  PhysicalSize size_;
  std::optional<MonitorInfo> monitor_;
  std::optional<LogicalSize> last_logical_size_;
};

// Shortest decimal text of a double ("2", "1.5", "380.25"), as the logs write sizes.
std::string decimal_text(double value);

}  // namespace qp::shell::fake
