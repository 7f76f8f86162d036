#include "shell/facilities/instance_lock.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "shell/facilities/app_dirs.hpp"

namespace qp::shell::facilities {

namespace {

namespace fs = std::filesystem;

// One ask, without an answer pipe ("show\n") or with one ("show <name>\n"):
// shorter than PIPE_BUF, so each is written and read whole.
constexpr std::string_view kShowRequest = "show";
constexpr std::string_view kShownAnswer = "shown\n";
// The answer pipes that later starts make beside the hand-over pipe.
constexpr std::string_view kAnswerPrefix = "instance.answer.";

std::string errno_text(int error) { return std::strerror(error); }

// The pid the holder wrote, for the message of the copy that gives way.
std::string holder_of(int fd) {
  char text[32] = {};
  const auto got = pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return {};
  std::string pid(text, static_cast<std::size_t>(got));
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  return pid.find_first_not_of("0123456789") == std::string::npos ? pid : std::string();
}

// Opens the named pipe at `path` with `flags` (never waiting, never through a
// link), kept only when it is a named pipe of this user's.
std::expected<OwnedFd, std::string> open_own_pipe(const fs::path& path, int flags) {
  OwnedFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
  if (fd.get() < 0) {
    const int error = errno;
    // ENXIO: a pipe that nobody reads.
    return std::unexpected(error == ENXIO
                               ? "nothing listens on " + path.string()
                               : "cannot open " + path.string() + ": " + errno_text(error));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISFIFO(info.st_mode) || info.st_uid != ::geteuid()) {
    return std::unexpected(path.string() + " is not a named pipe of this user's");
  }
  return fd;
}

// An answer pipe's name as a later start makes it: the prefix, then digits,
// letters and dashes only, so that it names nothing outside the folder.
bool is_answer_name(std::string_view name) {
  if (!name.starts_with(kAnswerPrefix) || name.size() == kAnswerPrefix.size() || name.size() > 64) {
    return false;
  }
  return std::ranges::all_of(name.substr(kAnswerPrefix.size()), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-';
  });
}

// Clears the hand-over pipe's path of what is not a pipe of this user's,
// without following a link and without losing what anything there holds:
// a link, a socket, a device node, another user's pipe, an empty file or an
// empty folder is removed; a file or a folder with something in it is
// renamed aside beside it. What was done, for the log.
std::expected<std::string, std::string> clear_the_way(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::string("it was gone");
    return std::unexpected("cannot look at " + path.string() + ": " + errno_text(errno));
  }
  bool keeps_something = S_ISREG(info.st_mode) && info.st_size > 0;
  if (S_ISDIR(info.st_mode)) {
    if (::rmdir(path.c_str()) == 0) return std::string("removed an empty folder in its place");
    if (errno != ENOTEMPTY && errno != EEXIST) {
      return std::unexpected("cannot remove the folder " + path.string() + ": " +
                             errno_text(errno));
    }
    keeps_something = true;
  }
  if (!keeps_something) {
    const char* what = S_ISLNK(info.st_mode)    ? "a link"
                       : S_ISREG(info.st_mode)  ? "an empty file"
                       : S_ISFIFO(info.st_mode) ? "another user's pipe"
                                                : "a special file";
    if (::unlink(path.c_str()) != 0) {
      return std::unexpected("cannot remove " + path.string() + ": " + errno_text(errno));
    }
    return std::string("removed ") + what + " in its place";
  }
  for (int n = 1; n < 100; ++n) {
    const fs::path aside = path.string() + ".aside-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      return "moved what was in its place to " + aside.string();
    }
    if (errno != EEXIST) {
      return std::unexpected("cannot move " + path.string() + " aside: " + errno_text(errno));
    }
  }
  return std::unexpected("cannot move " + path.string() + " aside: every name is taken");
}

struct MadePipe {
  OwnedFd fd;
  dev_t device = 0;
  ino_t inode = 0;
  std::string repair;  // what was cleared out of its way
};

// The holder's end of the pipe at `path`: read and write, so that it never
// reads an end of file when a later start closes its end. A pipe of this
// user's already there (a previous holder's) is taken over; anything else is
// cleared out of the way first.
std::expected<MadePipe, std::string> make_hand_over(const fs::path& path) {
  MadePipe made;
  struct stat there {};
  const bool own_pipe =
      ::lstat(path.c_str(), &there) == 0 && S_ISFIFO(there.st_mode) && there.st_uid == ::geteuid();
  if (!own_pipe) {
    auto cleared = clear_the_way(path);
    if (!cleared) return std::unexpected(std::move(cleared.error()));
    made.repair = std::move(*cleared);
    if (::mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST) {
      return std::unexpected("cannot make " + path.string() + ": " + errno_text(errno));
    }
  }
  auto fd = open_own_pipe(path, O_RDWR);
  if (!fd) return std::unexpected(std::move(fd.error()));
  struct stat opened {};
  if (::fstat(fd->get(), &opened) != 0) {
    return std::unexpected("cannot look at " + path.string() + ": " + errno_text(errno));
  }
  made.fd = std::move(*fd);
  made.device = opened.st_dev;
  made.inode = opened.st_ino;
  return made;
}

// A later start's answer pipe in the data folder, removed when dropped; its
// read end never waits.
class AnswerPipe {
 public:
  static std::expected<AnswerPipe, std::string> make(const fs::path& folder) {
    for (int attempt = 0; attempt < 8; ++attempt) {
      std::uint64_t salt = 0;
      if (::getrandom(&salt, sizeof salt, 0) != static_cast<ssize_t>(sizeof salt)) {
        salt = static_cast<std::uint64_t>(
                   std::chrono::steady_clock::now().time_since_epoch().count()) +
               static_cast<std::uint64_t>(attempt);
      }
      char hex[17] = {};
      std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(salt));
      const std::string name = std::string(kAnswerPrefix) + std::to_string(::getpid()) + "-" + hex;
      const fs::path path = folder / name;
      if (::mkfifo(path.c_str(), 0600) != 0) {
        if (errno == EEXIST) continue;
        return std::unexpected("cannot make " + path.string() + ": " + errno_text(errno));
      }
      AnswerPipe pipe(path, name);
      auto fd = open_own_pipe(path, O_RDONLY);
      if (!fd) return std::unexpected(std::move(fd.error()));
      pipe.fd_ = std::move(*fd);
      return pipe;
    }
    return std::unexpected("cannot make an answer pipe in " + folder.string());
  }
  AnswerPipe(AnswerPipe&& other) noexcept
      : path_(std::exchange(other.path_, {})),
        name_(std::move(other.name_)),
        fd_(std::move(other.fd_)) {}
  AnswerPipe& operator=(AnswerPipe&&) = delete;
  ~AnswerPipe() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  int fd() const { return fd_.get(); }
  const std::string& name() const { return name_; }

 private:
  AnswerPipe(fs::path path, std::string name) : path_(std::move(path)), name_(std::move(name)) {}
  fs::path path_;
  std::string name_;
  OwnedFd fd_;
};

// Writes one whole request; the reason when it cannot be written now.
std::expected<void, std::string> write_request(const fs::path& pipe_path,
                                               std::string_view request) {
  auto pipe = open_own_pipe(pipe_path, O_WRONLY);
  if (!pipe) return std::unexpected(std::move(pipe.error()));
  while (true) {
    const ssize_t wrote = ::write(pipe->get(), request.data(), request.size());
    if (wrote == static_cast<ssize_t>(request.size())) return {};
    if (wrote < 0 && errno == EINTR) continue;
    // EAGAIN: a full pipe, whose reader has not read for a while.
    return std::unexpected("cannot write to " + pipe_path.string() + ": " +
                           errno_text(wrote < 0 ? errno : EIO));
  }
}

}  // namespace

std::filesystem::path instance_lock_path(std::string_view identifier) {
  return data_home() / std::string(identifier) / "instance.lock";
}

std::filesystem::path hand_over_path(const std::filesystem::path& lock_file) {
  return std::filesystem::path(lock_file).replace_extension(".pipe");
}

std::expected<InstanceLock, InstanceLockError> InstanceLock::acquire(
    const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  // Close-on-exec: a program the shell starts must not keep the lock alive.
  // Only a regular file is locked and read: a named pipe in its place must
  // not hold the start.
  auto lock = open_regular_file(file, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
  if (!lock) return std::unexpected(InstanceLockError{false, std::move(lock.error().message)});
  if (flock(lock->get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    InstanceLockError refused{error == EWOULDBLOCK, {}};
    if (refused.held_elsewhere) {
      const std::string pid = holder_of(lock->get());
      refused.message = pid.empty() ? "another process holds " + file.string()
                                    : "process " + pid + " holds " + file.string();
    } else {
      refused.message = "cannot lock " + file.string() + ": " + errno_text(error);
    }
    return std::unexpected(std::move(refused));
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(lock->get(), 0) == 0) {
    static_cast<void>(pwrite(lock->get(), pid.data(), pid.size(), 0));
  }
  // Only the holder makes the pipe: a later start that finds the lock held
  // before the pipe is there waits for it (ask_holder_to_show). Requests a
  // killed holder left unread went with its pipe's last reader; what is
  // there now was written for this holder.
  InstanceLock holder(std::move(*lock), hand_over_path(file));
  holder.keep_hand_over();
  return holder;
}

bool InstanceLock::keep_hand_over() {
  struct stat there {};
  if (pipe_.get() >= 0 && ::lstat(pipe_path_.c_str(), &there) == 0 && S_ISFIFO(there.st_mode) &&
      there.st_dev == pipe_device_ && there.st_ino == pipe_inode_) {
    return false;
  }
  auto made = make_hand_over(pipe_path_);
  if (!made) {
    pipe_problem_ = std::move(made.error());
    return false;
  }
  pipe_ = std::move(made->fd);
  pipe_device_ = made->device;
  pipe_inode_ = made->inode;
  pipe_problem_.clear();
  last_repair_ = std::move(made->repair);
  return true;
}

ShowRequests InstanceLock::take_requests() {
  ShowRequests requests;
  if (pipe_.get() < 0) return requests;
  // At most a pipe's worth is waiting; it is read whole, so no request is split.
  std::string text;
  char buffer[4096];
  while (true) {
    const ssize_t got = ::read(pipe_.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  // Whole requests only (each was one write, ending in a line feed); anything
  // else is ignored.
  std::string_view rest = text;
  for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (line == kShowRequest) {
      ++requests.asks;
      continue;
    }
    if (!line.starts_with(kShowRequest) || line.size() <= kShowRequest.size() ||
        line[kShowRequest.size()] != ' ') {
      continue;
    }
    const std::string_view name = line.substr(kShowRequest.size() + 1);
    if (!is_answer_name(name)) continue;
    // An asker that gave up has removed its pipe, or reads it no more.
    auto answer = open_own_pipe(pipe_path_.parent_path() / std::string(name), O_WRONLY);
    if (!answer) continue;
    ++requests.asks;
    requests.answers.push_back(std::move(*answer));
  }
  return requests;
}

void InstanceLock::answer(ShowRequests& requests) {
  for (auto& answer : requests.answers) {
    static_cast<void>(::write(answer.get(), kShownAnswer.data(), kShownAnswer.size()));
  }
  requests.answers.clear();
}

std::expected<void, AskFailure> ask_holder_to_show(const std::filesystem::path& lock_file,
                                                   std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const fs::path pipe_path = hand_over_path(lock_file);
  auto answer = AnswerPipe::make(pipe_path.parent_path());
  if (!answer) return std::unexpected(AskFailure{AskFailure::Kind::Unreachable, answer.error()});
  const std::string request = std::string(kShowRequest) + " " + answer->name() + "\n";
  std::string unreachable;
  bool asked = false;
  std::string heard;
  while (true) {
    if (!asked) {
      auto wrote = write_request(pipe_path, request);
      asked = wrote.has_value();
      if (!asked) unreachable = std::move(wrote.error());
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    // Until asked, look again at the pipe every 50 ms: the holder makes it
    // again once it notices it is gone.
    pollfd reply{answer->fd(), POLLIN, 0};
    const int wait = asked ? static_cast<int>(left.count())
                           : static_cast<int>(std::min<long long>(left.count(), 50));
    const int ready = ::poll(&reply, 1, wait);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char buffer[64];
    const ssize_t got = ::read(answer->fd(), buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;  // the writer closed without a whole answer
    heard.append(buffer, static_cast<std::size_t>(got));
    if (heard.find(kShownAnswer) != std::string::npos) return {};
  }
  if (!asked) return std::unexpected(AskFailure{AskFailure::Kind::Unreachable, unreachable});
  const std::string waited = limit.count() % 1000 == 0 ? std::to_string(limit.count() / 1000) + " s"
                                                       : std::to_string(limit.count()) + " ms";
  return std::unexpected(
      AskFailure{AskFailure::Kind::Unanswered, "it did not answer within " + waited});
}

}  // namespace qp::shell::facilities
