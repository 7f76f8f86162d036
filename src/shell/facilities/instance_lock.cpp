#include "shell/facilities/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "shell/facilities/app_dirs.hpp"
#include "shell/regular_file.hpp"

namespace qp::shell::facilities {

namespace {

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

}  // namespace

std::filesystem::path instance_lock_path(std::string_view identifier) {
  std::filesystem::path folder;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime != nullptr && runtime[0] == '/') {
    folder = runtime;
  } else {
    // Per user and on a local disk, as the runtime folder would be.
    folder = app_cache_dir().parent_path();
  }
  return folder / (std::string(identifier) + ".lock");
}

std::expected<InstanceLock, InstanceLockError> InstanceLock::acquire(
    const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  // Close-on-exec: a program the shell starts must not keep the lock alive.
  // Only a regular file is locked and read: a named pipe in its place must
  // not hold the start.
  auto opened = open_regular_file(file, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
  if (!opened) return std::unexpected(InstanceLockError{false, std::move(opened.error().message)});
  const int fd = opened->release();
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    InstanceLockError refused{error == EWOULDBLOCK, {}};
    if (refused.held_elsewhere) {
      const std::string pid = holder_of(fd);
      refused.message = pid.empty() ? "another process holds " + file.string()
                                    : "process " + pid + " holds " + file.string();
    } else {
      refused.message = "cannot lock " + file.string() + ": " + errno_text(error);
    }
    close(fd);
    return std::unexpected(std::move(refused));
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) == 0) static_cast<void>(pwrite(fd, pid.data(), pid.size(), 0));
  return InstanceLock(fd);
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace qp::shell::facilities
