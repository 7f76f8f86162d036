// The runtime's blocking pool: work handed to it runs off the awaiting task's
// worker and its result, or its completion, resumes the task.
#include "shell/runtime.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace qp::shell {
namespace {

struct Outcome {
  std::thread::id task_thread;
  std::thread::id work_thread;
  int value = 0;
  bool void_work_ran = false;
};

asio::awaitable<void> use_blocking_pool(Runtime& runtime, std::promise<Outcome> done) {
  Outcome outcome;
  outcome.task_thread = std::this_thread::get_id();
  // Move-only work whose type is this file's own, named before the co_await:
  // g++ 12 destroys a temporary with a non-trivial destructor in a co_await
  // expression twice.
  auto work = [owned = std::make_unique<int>(41), &outcome] {
    outcome.work_thread = std::this_thread::get_id();
    return *owned + 1;
  };
  outcome.value = co_await runtime.run_blocking(std::move(work));
  co_await runtime.run_blocking([&outcome] { outcome.void_work_ran = true; });
  done.set_value(outcome);
}

TEST(RuntimeBlockingPool, WorkRunsOffTheTaskThreadAndItsResultResumesTheTask) {
  Runtime runtime(1, 1);
  std::promise<Outcome> done;
  auto finished = done.get_future();
  runtime.spawn(use_blocking_pool(runtime, std::move(done)));
  ASSERT_EQ(finished.wait_for(std::chrono::minutes(2)), std::future_status::ready);
  const Outcome outcome = finished.get();
  EXPECT_EQ(outcome.value, 42);
  EXPECT_TRUE(outcome.void_work_ran);
  EXPECT_NE(outcome.work_thread, std::thread::id{});
  EXPECT_NE(outcome.work_thread, outcome.task_thread);
}

}  // namespace
}  // namespace qp::shell
