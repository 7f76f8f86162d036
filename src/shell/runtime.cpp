/*
 * Runs detached coroutines on threads that share one io_context, beside a pool for blocking work.
 */
#include "shell/runtime.hpp"

#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>

namespace qp::shell {

Runtime::Runtime(unsigned workers, unsigned blocking_threads)
    : guard_(asio::make_work_guard(io_)), blocking_(blocking_threads) {
  // The guard keeps run() from returning while nothing is queued.
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { io_.run(); });
}

Runtime::~Runtime() { shutdown(); }

void Runtime::spawn(asio::awaitable<void> task) {
  asio::co_spawn(io_, std::move(task), asio::detached);
}

asio::awaitable<void> Runtime::sleep_for(std::chrono::milliseconds duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

void Runtime::shutdown() {
  if (stopped_) return;
  stopped_ = true;
  // Both stops precede their joins, which would otherwise wait for work still running; stopped_
  // makes the destructor's second call harmless.
  guard_.reset();
  io_.stop();
  for (auto& worker : workers_) worker.join();
  blocking_.stop();
  blocking_.join();
}

}  // namespace qp::shell
