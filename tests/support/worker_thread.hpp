// A thread of the test process that idles until the guard ends, and its
// kernel thread id (which names no process of its own).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <future>
#include <latch>
#include <thread>

namespace qp::testing {

class WorkerThread {
 public:
  WorkerThread() {
    auto got = id_.get_future();
    thread_ = std::thread([this] {
      id_.set_value(gettid());
      finish_.wait();
    });
    tid_ = got.get();
  }
  ~WorkerThread() {
    finish_.count_down();
    thread_.join();
  }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  pid_t tid() const { return tid_; }

 private:
  std::promise<pid_t> id_;
  std::latch finish_{1};
  std::thread thread_;
  pid_t tid_ = 0;
};

}  // namespace qp::testing
