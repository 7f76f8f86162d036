// The window manager's list of top-level client windows on an X display
// (_NET_CLIENT_LIST), with what each window says about its program.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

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
  // window has no client list (no window manager that keeps one) or the
  // connection is lost. A window that disappears while it is read is left
  // out. The windows' properties are asked for all at once and their answers
  // collected afterwards: two round trips to the server, however many
  // windows there are.
  std::optional<std::vector<ClientWindow>> client_windows();

 private:
  struct Atoms {
    std::uint32_t client_list, wm_pid, window_type, type_dock, type_desktop;
  };
  X11Connection(xcb_connection_t* connection, std::uint32_t root, Atoms atoms)
      : connection_(connection), root_(root), atoms_(atoms) {}
  xcb_connection_t* connection_;
  std::uint32_t root_;  // the root window of the default screen
  Atoms atoms_;         // interned once per connection
};

}  // namespace qp::platform::linux_stand_in
