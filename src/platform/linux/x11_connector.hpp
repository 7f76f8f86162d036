// Connections to the display named by DISPLAY, opened without letting a
// server that takes the connection and never answers hold the caller.
//
// xcb's handshake waits for the server without an end, and a connection
// cannot be handed to it half made. So the handshake runs on a thread of its
// own and the caller waits for it until its deadline. An attempt still going
// then is kept: a later call waits for that same attempt (until its own
// deadline) instead of starting another, so a server that never answers
// holds one thread, however often it is asked. The thread owns nothing but
// the attempt, which closes a connection nobody came back for.
#pragma once

#include <expected>
#include <memory>

#include "platform/linux/x11_window_list.hpp"

namespace qp::platform::linux_stand_in {

class X11Connector {
 public:
  X11Connector() = default;
  X11Connector(const X11Connector&) = delete;
  X11Connector& operator=(const X11Connector&) = delete;

  std::expected<std::unique_ptr<X11Connection>, X11Failure> connect(Deadline deadline);

 private:
  struct Attempt;
  std::shared_ptr<Attempt> pending_;
};

}  // namespace qp::platform::linux_stand_in
