// An ordered, thread-safe record of the operations carried out on the
// in-memory shell (see fake_app.hpp).
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace qp::shell::fake {

class OperationLog {
 public:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace qp::shell::fake
