// Blocking platform work awaited from a command's task.
#pragma once

#include <asio/awaitable.hpp>
#include <exception>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "shell/runtime.hpp"

namespace qp::network {

template <class Result>
asio::awaitable<std::expected<Result, std::string>> run_blocking_caught_erased(
    shell::Runtime& runtime, std::move_only_function<Result()> work) {
  std::optional<Result> result;
  std::string failure;
  try {
    result = co_await runtime.run_blocking(std::move(work));
  } catch (const std::exception& thrown) {
    failure = thrown.what();
  } catch (...) {
    failure = "unknown failure";
  }
  if (!result) co_return std::unexpected(std::move(failure));
  co_return std::move(*result);
}

// Runs `work` on the runtime's blocking pool and hands back its result, or
// the text of whatever it threw ("unknown failure" for a non-exception), so
// the task can answer its call instead of ending with the exception. The
// coroutine frame holds the work type-erased, so no frame type depends on
// the caller's own (possibly internal) types.
template <class Work>
auto run_blocking_caught(shell::Runtime& runtime, Work work)
    -> asio::awaitable<std::expected<std::invoke_result_t<Work>, std::string>> {
  using Result = std::invoke_result_t<Work>;
  return run_blocking_caught_erased<Result>(runtime,
                                            std::move_only_function<Result()>(std::move(work)));
}

}  // namespace qp::network
