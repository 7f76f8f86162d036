// A private GDBus connection to a message bus, made within a time limit: a
// bus that takes the connection and never answers must not hold the caller.
// And the main context of their own that such waits run on any thread.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <expected>
#include <string>

#include "glib/owning_ptr.hpp"

namespace qp::platform::linux_stand_in {

struct BusConnectFailure {
  std::string message;  // GDBus's text, or "the bus did not answer within 2 s"
  bool unanswered = false;
};

// The connection (not ending the process when it closes), or why there is none.
std::expected<glib::GObjectPtr<GDBusConnection>, BusConnectFailure> connect_to_bus(
    const std::string& address, std::chrono::milliseconds limit);

// A new main context, the calling thread's default for as long as it lives:
// GDBus then reports what this thread starts to this context, which only
// its owner runs.
class ThreadDefaultContext {
 public:
  ThreadDefaultContext();
  ~ThreadDefaultContext();
  ThreadDefaultContext(const ThreadDefaultContext&) = delete;
  ThreadDefaultContext& operator=(const ThreadDefaultContext&) = delete;

  // Runs one iteration, waiting for something to happen.
  void iterate() const;
  // Calls `on_time(data)` once `limit` has passed, unless the source is dropped first.
  [[nodiscard]] glib::AttachedSource add_timeout(std::chrono::milliseconds limit,
                                                 GSourceFunc on_time, gpointer data) const;

 private:
  glib::GPtr<GMainContext> context_;
};

}  // namespace qp::platform::linux_stand_in
