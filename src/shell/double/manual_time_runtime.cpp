#include "shell/double/manual_time_runtime.hpp"

#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <memory>

namespace qp::shell::fake {

ManualTimeRuntime::~ManualTimeRuntime() {
  // The waiting tasks go while the event loop they belong to still exists.
  shutdown();
  std::lock_guard lock(mutex_);
  sleeps_.clear();
}

// Not a coroutine itself: the awaitable Asio makes starts the wait when it is
// awaited, and no frame of this program holds the lambda.
asio::awaitable<void> ManualTimeRuntime::sleep_for(std::chrono::milliseconds duration) {
  return asio::async_initiate<decltype(asio::use_awaitable), void()>(
      [this, duration](auto handler) {
        // A completion handler can only be moved; the shared copy lets a
        // std::function hold it.
        auto held = std::make_shared<decltype(handler)>(std::move(handler));
        std::function<void()> resume = [held] { asio::post(std::move(*held)); };
        std::unique_lock lock(mutex_);
        if (duration.count() <= 0) {
          lock.unlock();
          resume();
          return;
        }
        sleeps_.push_back({now_ + duration, std::move(resume)});
      },
      asio::use_awaitable);
}

void ManualTimeRuntime::advance(std::chrono::milliseconds by) {
  std::vector<std::function<void()>> over;
  {
    std::lock_guard lock(mutex_);
    now_ += by;
    std::erase_if(sleeps_, [&](Sleep& sleep) {
      if (sleep.ends > now_) return false;
      over.push_back(std::move(sleep.resume));
      return true;
    });
  }
  for (auto& resume : over) resume();
}

std::size_t ManualTimeRuntime::sleeping() const {
  std::lock_guard lock(mutex_);
  return sleeps_.size();
}

}  // namespace qp::shell::fake
