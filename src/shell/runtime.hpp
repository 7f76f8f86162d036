// The shell's asynchronous runtime: worker threads for detached tasks and
// timers, and a separate pool for blocking work.
#pragma once

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace qp::shell {

class Runtime {
 public:
  explicit Runtime(unsigned workers = 2, unsigned blocking_threads = 4);
  virtual ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs a task on a worker thread; nobody waits for it.
  void spawn(asio::awaitable<void> task);

  // Resumes the awaiting task once `duration` has passed (on the steady
  // clock; a test's runtime may count time of its own).
  virtual asio::awaitable<void> sleep_for(std::chrono::milliseconds duration);

  // Runs `work` on the blocking pool and resumes the awaiting task with its result.
  template <class F>
  auto run_blocking(F work) -> asio::awaitable<std::invoke_result_t<F>> {
    // The coroutine frame holds the work behind a type-erased wrapper, so no
    // frame type depends on the caller's own (possibly internal) types.
    using R = std::invoke_result_t<F>;
    return run_blocking_erased<R>(std::move_only_function<R()>(std::move(work)));
  }

  asio::io_context& io() { return io_; }

  // Stops the workers; tasks still waiting are dropped unrun.
  void shutdown();

 private:
  template <class R>
  asio::awaitable<R> run_blocking_erased(std::move_only_function<R()> work) {
    if constexpr (std::is_void_v<R>) {
      co_await asio::co_spawn(
          blocking_,
          [&work]() -> asio::awaitable<void> {
            work();
            co_return;
          },
          asio::use_awaitable);
    } else {
      std::optional<R> result = co_await asio::co_spawn(
          blocking_, [&work]() -> asio::awaitable<std::optional<R>> { co_return work(); },
          asio::use_awaitable);
      co_return std::move(*result);
    }
  }

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  asio::thread_pool blocking_;
  std::vector<std::thread> workers_;
  bool stopped_ = false;
};

}  // namespace qp::shell
