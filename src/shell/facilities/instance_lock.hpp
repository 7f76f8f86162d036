// One running copy per data folder: an exclusive lock on a file beside the
// store it protects, held for as long as the process lives. The kernel drops
// it when the holder ends, however it ends (a kill -9 included). Beside the
// lock, a named pipe on which a later start asks the holder to show itself.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/regular_file.hpp"

namespace qp::shell::facilities {

// <$XDG_DATA_HOME, when it is an absolute path, else ~/.local/share>/<identifier>/instance.lock:
// the folder of the store file, whatever the runtime or cache folders are.
std::filesystem::path instance_lock_path(std::string_view identifier);
// The named pipe beside `lock_file` ("instance.pipe" beside "instance.lock").
std::filesystem::path hand_over_path(const std::filesystem::path& lock_file);

struct InstanceLockError {
  bool held_elsewhere = false;  // another process holds the lock
  std::string message;
};

class InstanceLock {
 public:
  // Takes the lock on `file` (created with its folder when missing) without
  // waiting, and opens the hand-over pipe beside it (made when missing). A
  // pipe that cannot be made leaves the lock without it (hand_over_fd() < 0).
  static std::expected<InstanceLock, InstanceLockError> acquire(const std::filesystem::path& file);

  // The hand-over pipe, readable (never blocking) when later starts asked.
  int hand_over_fd() const { return pipe_.get(); }
  const std::string& hand_over_problem() const { return pipe_problem_; }
  // Reads what later starts wrote; the number of requests to show the program.
  std::size_t take_requests();

 private:
  InstanceLock(OwnedFd lock, OwnedFd pipe, std::string pipe_problem)
      : lock_(std::move(lock)), pipe_(std::move(pipe)), pipe_problem_(std::move(pipe_problem)) {}
  OwnedFd lock_;
  OwnedFd pipe_;
  std::string pipe_problem_;
};

// Asks the process that holds the lock on `lock_file` to show itself, through
// the pipe beside it; the reason when it cannot be asked. Never waits.
std::expected<void, std::string> ask_holder_to_show(const std::filesystem::path& lock_file);

}  // namespace qp::shell::facilities
