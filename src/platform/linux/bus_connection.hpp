// A private GDBus connection to a message bus, made within a time limit: a
// bus that takes the connection and never answers must not hold the caller.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <expected>
#include <string>

namespace qp::platform::linux_stand_in {

struct BusConnectFailure {
  std::string message;  // GDBus's text, or "the bus did not answer within 2 s"
  bool unanswered = false;
};

// The connection (owned by the caller, not ending the process when it
// closes), or why there is none.
std::expected<GDBusConnection*, BusConnectFailure> connect_to_bus(const std::string& address,
                                                                  std::chrono::milliseconds limit);

}  // namespace qp::platform::linux_stand_in
