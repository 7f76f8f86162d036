#include "shell/facilities/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "shell/facilities/app_dirs.hpp"

namespace qp::shell::facilities {

namespace {

// One request: shorter than PIPE_BUF, so each is written and read whole.
constexpr std::string_view kShowRequest = "show\n";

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

// Opens the named pipe at `path` with `flags` (never waiting), kept only when
// it is a named pipe of this user's.
std::expected<OwnedFd, std::string> open_own_pipe(const std::filesystem::path& path, int flags) {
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

// The holder's end: read and write, so that it never reads an end of file
// when a later start closes its end.
std::expected<OwnedFd, std::string> open_hand_over(const std::filesystem::path& path) {
  if (::mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST) {
    return std::unexpected("cannot make " + path.string() + ": " + errno_text(errno));
  }
  return open_own_pipe(path, O_RDWR);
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
  // The pipe is open before the lock is taken: a later start that finds the
  // lock held always finds its holder listening.
  auto pipe = open_hand_over(hand_over_path(file));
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
  if (!pipe) return InstanceLock(std::move(*lock), OwnedFd(), std::move(pipe.error()));
  // Requests a killed holder left unread went with its pipe's last reader;
  // what is there now was written for this holder.
  return InstanceLock(std::move(*lock), std::move(*pipe), {});
}

std::size_t InstanceLock::take_requests() {
  if (pipe_.get() < 0) return 0;
  // At most a pipe's worth is waiting; it is read whole, so no request is split.
  std::string text;
  char buffer[4096];
  while (true) {
    const ssize_t got = ::read(pipe_.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  // Whole requests only (each was one write); anything else is ignored.
  std::size_t requests = 0;
  for (auto at = text.find(kShowRequest); at != std::string::npos;
       at = text.find(kShowRequest, at + kShowRequest.size())) {
    ++requests;
  }
  return requests;
}

std::expected<void, std::string> ask_holder_to_show(const std::filesystem::path& lock_file) {
  auto pipe = open_own_pipe(hand_over_path(lock_file), O_WRONLY);
  if (!pipe) return std::unexpected(std::move(pipe.error()));
  while (true) {
    const ssize_t wrote = ::write(pipe->get(), kShowRequest.data(), kShowRequest.size());
    if (wrote == static_cast<ssize_t>(kShowRequest.size())) return {};
    if (wrote < 0 && errno == EINTR) continue;
    // A full pipe holds requests the holder has not read yet: it shows itself
    // once it reads them.
    if (wrote < 0 && errno == EAGAIN) return {};
    return std::unexpected("cannot write to " + hand_over_path(lock_file).string() + ": " +
                           errno_text(wrote < 0 ? errno : EIO));
  }
}

}  // namespace qp::shell::facilities
