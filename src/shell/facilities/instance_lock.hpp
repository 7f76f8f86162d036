// One running copy per user: an exclusive lock on a file in the user's
// runtime folder, held for as long as the process lives. The kernel drops it
// when the holder ends, however it ends (a kill -9 included).
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace qp::shell::facilities {

// <$XDG_RUNTIME_DIR, when it is an absolute path, else the user's cache
// folder>/<identifier>.lock
std::filesystem::path instance_lock_path(std::string_view identifier);

struct InstanceLockError {
  bool held_elsewhere = false;  // another process holds the lock
  std::string message;
};

class InstanceLock {
 public:
  // Takes the lock on `file` (created when missing) without waiting.
  static std::expected<InstanceLock, InstanceLockError> acquire(const std::filesystem::path& file);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace qp::shell::facilities
