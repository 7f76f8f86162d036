// Blocking platform work awaited from a command's task.
#pragma once

#include <asio/awaitable.hpp>
#include <exception>
#include <expected>
#include <optional>
#include <string>
#include <type_traits>

#include "shell/runtime.hpp"

namespace qp::network {

// Runs `work` on the runtime's blocking pool and hands back its result, or
// the text of whatever it threw ("unknown failure" for a non-exception), so
// the task can answer its call instead of ending with the exception.
template <class Work>
auto run_blocking_caught(shell::Runtime& runtime, Work work)
    -> asio::awaitable<std::expected<std::invoke_result_t<Work>, std::string>> {
  using Result = std::invoke_result_t<Work>;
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

}  // namespace qp::network
