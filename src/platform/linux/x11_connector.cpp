/*
 * Opens an X connection in two stages. A detached thread runs xcb_connect and leaves the result in
 * a shared Attempt; connect then takes it out and gives it to X11Connection::adopt under the same
 * deadline. pending_ carries an unfinished attempt between calls and has no lock of its own, so
 * calls on one connector must not overlap.
 */
#include "platform/linux/x11_connector.hpp"

#include <xcb/xcb.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace qp::platform::linux_stand_in {

struct X11Connector::Attempt {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  xcb_connection_t* connection = nullptr;
  int screen_number = 0;

  ~Attempt() {
    if (connection != nullptr) xcb_disconnect(connection);
  }
};

std::expected<std::unique_ptr<X11Connection>, X11Failure> X11Connector::connect(Deadline deadline) {
  if (!pending_) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return std::unexpected(X11Failure::NoDisplay);
    auto attempt = std::make_shared<Attempt>();
    try {
      std::thread([attempt, name = std::string(display)] {
        int screen_number = 0;
        xcb_connection_t* connection = xcb_connect(name.c_str(), &screen_number);
        const std::lock_guard lock(attempt->mutex);
        attempt->connection = connection;
        attempt->screen_number = screen_number;
        attempt->done = true;
        attempt->finished.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      return std::unexpected(X11Failure::NoDisplay);  // no thread to be had
    }
    // Kept only once the thread has started, so a failed start leaves nothing pending and the next
    // call tries afresh.
    pending_ = std::move(attempt);
  }
  std::unique_lock lock(pending_->mutex);
  if (!pending_->finished.wait_until(lock, deadline, [&] { return pending_->done; })) {
    return std::unexpected(X11Failure::Silent);
  }
  // Emptied so that ~Attempt does not close the connection adopt now owns.
  xcb_connection_t* connection = std::exchange(pending_->connection, nullptr);
  const int screen_number = pending_->screen_number;
  lock.unlock();
  pending_.reset();
  return X11Connection::adopt(connection, screen_number, deadline);
}

}  // namespace qp::platform::linux_stand_in
