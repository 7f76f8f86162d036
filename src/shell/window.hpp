// A window of the shell, looked up by label. Operations called from a worker
// thread are carried out on the main thread in the order called; queries wait
// for the main thread's answer.
#pragma once

#include <string>

#include "shell/types.hpp"

namespace qp::shell {

// The platform's native window object (an NSWindow on macOS, a GtkWindow here).
using NativeWindowRef = void*;

class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;

  virtual ShellResult<void> show() = 0;  // show and order to the front
  virtual ShellResult<void> hide() = 0;  // order out; the page keeps running
  virtual ShellResult<void> set_focus() = 0;
  virtual ShellResult<void> unminimize() = 0;
  virtual ShellResult<bool> is_visible() = 0;

  virtual std::optional<MonitorInfo> current_monitor() = 0;
  virtual ShellResult<PhysicalSize> outer_size() = 0;
  virtual ShellResult<PhysicalPosition> outer_position() = 0;
  virtual ShellResult<void> set_position(PhysicalPosition position) = 0;
  // Keeps the top-left corner where it is.
  virtual ShellResult<void> set_size(LogicalSize size) = 0;
  virtual ShellResult<void> set_visible_on_all_workspaces(bool visible) = 0;

  // Moves the window with the pointer until the button is released. The focus
  // changes that the move itself causes (the window manager's grab) are not
  // delivered as window events, so a dragged panel is not taken for one that
  // lost its focus.
  virtual ShellResult<void> start_dragging() = 0;
  virtual ShellResult<void> toggle_maximize() = 0;

  // Absent (nullptr) when the window has no native window.
  virtual ShellResult<NativeWindowRef> native_window_handle() = 0;
};

}  // namespace qp::shell
