// The window manager's list of top-level client windows on an X display
// (_NET_CLIENT_LIST), with what each window says about its program and what
// the X server knows of the client that made it; and the window manager's
// own client (_NET_SUPPORTING_WM_CHECK). Every answer is waited for until a
// deadline, never longer.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace qp::platform::linux_stand_in {

using Deadline = std::chrono::steady_clock::time_point;

enum class X11Failure {
  NoDisplay,  // no display to connect to
  Silent,     // the server did not answer by the deadline
  Lost,       // the connection broke
};

struct ClientWindow {
  // The pid of the window's client as the X server knows it from the
  // client's local connection (X-Resource client ids); 0 when the server
  // cannot tell (a client over the network, a server without the extension).
  std::int32_t client_pid = 0;
  std::int32_t claimed_pid = 0;  // _NET_WM_PID, written by the client; 0 when unset
  std::string instance;          // WM_CLASS res_name; empty when unset
  std::string wm_class;          // WM_CLASS res_class; empty when unset
  std::string title;             // _NET_WM_NAME, else WM_NAME; empty when unset
  std::string machine;           // WM_CLIENT_MACHINE; empty when unset
  bool desktop_part = false;     // a dock, panel or the desktop itself (_NET_WM_WINDOW_TYPE)
};

struct DisplayReading {
  // In the window manager's order; nothing when the root window has no
  // client list (no window manager that keeps one).
  std::optional<std::vector<ClientWindow>> windows;
  // The client of the window manager's check window, as the server knows it;
  // 0 without a window manager that names one, or when the server cannot tell.
  std::int32_t window_manager_pid = 0;
};

// One connection to a display whose handshake is done.
class X11Connection {
 public:
  // Takes the connection over (also when it fails) and interns its atoms.
  static std::expected<std::unique_ptr<X11Connection>, X11Failure> adopt(
      xcb_connection_t* connection, int screen_number, Deadline deadline);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  // The client windows and the window manager's client. A window that disappears while it
  // is read is left out. Every question is asked at once and the answers
  // collected afterwards: two round trips to the server, however many
  // windows there are. After a failure the connection is of no further use.
  std::expected<DisplayReading, X11Failure> read(Deadline deadline);

  // The X server's process: the peer of the connection's local socket, as
  // the kernel knows it; nothing over the network.
  std::optional<std::int32_t> server_pid() const;

 private:
  struct Atoms {
    std::uint32_t client_list, wm_pid, window_type, type_dock, type_desktop, wm_check, wm_name,
        utf8_string;
  };
  X11Connection(xcb_connection_t* connection, std::uint32_t root, Atoms atoms, bool has_resources)
      : connection_(connection), root_(root), atoms_(atoms), has_resources_(has_resources) {}
  xcb_connection_t* connection_;
  std::uint32_t root_;  // the root window of the default screen
  Atoms atoms_;         // interned once per connection
  bool has_resources_;  // the server has the X-Resource extension
};

}  // namespace qp::platform::linux_stand_in
