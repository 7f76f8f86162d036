// One running copy per data folder: an exclusive lock on a file beside the
// store it protects, held for as long as the process lives. The kernel drops
// it when the holder ends, however it ends (a kill -9 included). Beside the
// lock, a named pipe on which a later start asks the holder to show itself,
// and waits for the holder to say it did.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shell/regular_file.hpp"

namespace qp::shell::facilities {

// <$XDG_DATA_HOME, when it is an absolute path, else ~/.local/share>/<identifier>/instance.lock:
// the folder of the store file, whatever the runtime or cache folders are.
std::filesystem::path instance_lock_path(std::string_view identifier);
// The named pipe beside `lock_file` ("instance.pipe" beside "instance.lock").
std::filesystem::path hand_over_path(const std::filesystem::path& lock_file);

// How long a later start waits for the holder to say that it showed itself.
inline constexpr std::chrono::milliseconds kHolderAnswerLimit{5000};

struct InstanceLockError {
  bool held_elsewhere = false;  // another process holds the lock
  std::string message;
};

// What later starts asked since the last look: how many asks to show the
// program there were, and the answer pipes of the askers that wait for one.
struct ShowRequests {
  std::size_t asks = 0;
  std::vector<OwnedFd> answers;
};

class InstanceLock {
 public:
  // Takes the lock on `file` (created with its folder when missing) without
  // waiting; then makes the hand-over pipe beside it (see keep_hand_over). A
  // pipe that cannot be made leaves the lock without it (hand_over_fd() < 0).
  static std::expected<InstanceLock, InstanceLockError> acquire(const std::filesystem::path& file);

  // The hand-over pipe, readable (never blocking) when later starts asked.
  int hand_over_fd() const { return pipe_.get(); }
  const std::string& hand_over_problem() const { return pipe_problem_; }
  // Reads what later starts wrote. An asker that has given up waiting (its
  // answer pipe gone, or nobody reading it) is no ask any more.
  ShowRequests take_requests();
  // Tells each asker of `requests` that the program showed itself.
  static void answer(ShowRequests& requests);

  // Makes the hand-over pipe again when what is at its path is not the pipe
  // this holder made: gone, or replaced by a file, a folder or a link (never
  // followed). What is in the way is removed when it holds nothing (a link,
  // another pipe, a socket, an empty file or folder), else renamed aside
  // beside it. True when the pipe was made again: hand_over_fd() changed.
  bool keep_hand_over();
  // What the last keep_hand_over that made the pipe again did with what was
  // in its way, for the log.
  const std::string& last_repair() const { return last_repair_; }

 private:
  InstanceLock(OwnedFd lock, std::filesystem::path pipe_path)
      : lock_(std::move(lock)), pipe_path_(std::move(pipe_path)) {}
  OwnedFd lock_;
  std::filesystem::path pipe_path_;
  OwnedFd pipe_;
  dev_t pipe_device_ = 0;
  ino_t pipe_inode_ = 0;
  std::string pipe_problem_;
  std::string last_repair_;
};

struct AskFailure {
  enum class Kind {
    Unreachable,  // the holder could not be asked
    Unanswered,   // it was asked, and did not answer within the limit
  };
  Kind kind = Kind::Unreachable;
  std::string message;
};

// Asks the process that holds the lock on `lock_file` to show itself, through
// the pipe beside it, and waits at most `limit` for it to say it did. While
// the pipe is missing or not a pipe, or nobody reads it, the holder may be
// making it again: that is waited for within the same limit.
std::expected<void, AskFailure> ask_holder_to_show(
    const std::filesystem::path& lock_file, std::chrono::milliseconds limit = kHolderAnswerLimit);

}  // namespace qp::shell::facilities
