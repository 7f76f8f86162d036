// The window manager's list of top-level client windows on an X display
// (_NET_CLIENT_LIST), with what each window says about its program.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;  // Xlib's Display

namespace qp::platform::linux_stand_in {

struct ClientWindow {
  std::int32_t pid = 0;       // _NET_WM_PID; 0 when the window does not say
  std::string instance;       // WM_CLASS res_name
  std::string wm_class;       // WM_CLASS res_class
  std::string machine;        // WM_CLIENT_MACHINE; empty when unset
  bool desktop_part = false;  // a dock, panel or the desktop itself (_NET_WM_WINDOW_TYPE)
};

// One connection to the display named by DISPLAY.
class X11Connection {
 public:
  // Nothing when there is no display to connect to.
  static std::unique_ptr<X11Connection> open();
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  // The client windows in the window manager's order; nothing when the root
  // window has no client list (no window manager that keeps one). A window
  // that disappears while it is read is left out.
  std::optional<std::vector<ClientWindow>> client_windows();

 private:
  struct Atoms {
    unsigned long client_list, wm_pid, window_type, type_dock, type_desktop;
  };
  X11Connection(_XDisplay* display, Atoms atoms) : display_(display), atoms_(atoms) {}
  _XDisplay* display_;
  Atoms atoms_;  // interned once per connection
};

}  // namespace qp::platform::linux_stand_in
