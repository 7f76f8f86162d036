// Work for the GTK main thread: posted tasks run there in the order posted,
// and a caller on another thread can wait for a task's result. Once closed
// (the event loop has ended) tasks are dropped and waiters get nothing.
// Always held by a shared_ptr: a pending main-loop source keeps it alive.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace qp::shell::gtk {

class MainQueue : public std::enable_shared_from_this<MainQueue> {
 public:
  MainQueue();
  ~MainQueue();
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  // False when the queue is closed and the task was dropped.
  bool post(std::function<void()> task);

  // Runs `work` on the main thread (at once when called there) and returns
  // its result; nothing when the queue closed before the work ran.
  template <class F>
  auto call(F work) -> std::optional<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    if (on_main_thread()) return std::optional<R>(work());
    struct Slot {
      std::optional<R> value;
      bool done = false;
    };
    auto slot = std::make_shared<Slot>();
    const bool posted = post([this, slot, work = std::move(work)]() mutable {
      auto value = work();
      std::lock_guard lock(mutex_);
      slot->value.emplace(std::move(value));
      slot->done = true;
      done_.notify_all();
    });
    if (!posted) return std::nullopt;
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return slot->done || closed_; });
    return std::move(slot->value);
  }

  // Runs every task posted so far (main thread only).
  void drain();
  // Drops what is queued, refuses new tasks and wakes every waiter.
  void close();

 private:
  void schedule_locked();

  std::thread::id main_thread_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::deque<std::function<void()>> tasks_;
  bool scheduled_ = false;
  bool closed_ = false;
};

}  // namespace qp::shell::gtk
