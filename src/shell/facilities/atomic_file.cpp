#include "shell/facilities/atomic_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace qp::shell::facilities {

namespace {

std::string errno_text(std::string_view what, const std::filesystem::path& path, int error) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// "<name>.tmp-<pid>-<n>" beside the target. The number keeps concurrent
// writers apart; whether a writer is still at work is told by its lock on the
// file (see remove_stale_temporaries), never by the number, which a later
// process (after a restart, the same program itself) may be given again.
constexpr std::string_view kTempMarker = ".tmp-";

std::filesystem::path temporary_for(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  return target.parent_path() / (target.filename().string() + std::string(kTempMarker) +
                                 std::to_string(getpid()) + "-" + std::to_string(++counter));
}

bool lock_file(int fd, int how) {
  while (::flock(fd, how) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Whether `path` still names the file open as `fd`.
bool names_open_file(const std::filesystem::path& path, int fd) {
  struct stat open_file {};
  struct stat named {};
  return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::expected<void, std::string> make_folders(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return {};
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    if (auto made = make_folders(folder.parent_path()); !made) return made;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(errno_text("cannot create the folder", folder, errno));
  }
  return {};
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view contents) {
  const auto folder = target.parent_path();
  if (auto made = make_folders(folder); !made) return made;
  // The temporary file is locked from its creation until it has replaced the
  // target. A store opening meanwhile may take the new file for a leftover
  // in the moment before the lock and remove it: then start again.
  std::filesystem::path temporary;
  int fd = -1;
  for (;;) {
    temporary = temporary_for(target);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(errno_text("cannot create", temporary, errno));
    // A file system without locks: the file is written unlocked.
    if (!lock_file(fd, LOCK_EX) || names_open_file(temporary, fd)) break;
    ::close(fd);
  }
  const auto fail = [&](std::string_view what) {
    const int error = errno;
    ::unlink(temporary.c_str());
    ::close(fd);
    return std::unexpected(errno_text(what, temporary, error));
  };
  if (!write_all(fd, contents)) return fail("cannot write");
  if (::fsync(fd) != 0) return fail("cannot flush");
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    ::close(fd);
    return std::unexpected(errno_text("cannot replace", target, error));
  }
  // Closing drops the lock; the contents were flushed above.
  ::close(fd);
  // The rename is durable only once the folder itself is flushed.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

std::filesystem::path resolve_links(const std::filesystem::path& path) {
  constexpr int kMaxLinks = 40;
  std::filesystem::path current = path;
  for (int followed = 0; followed < kMaxLinks; ++followed) {
    std::error_code error;
    if (!std::filesystem::is_symlink(current, error)) break;
    const auto target = std::filesystem::read_symlink(current, error);
    if (error) break;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return current;
}

void remove_stale_temporaries(const std::filesystem::path& target) {
  std::error_code error;
  const std::string prefix = target.filename().string() + std::string(kTempMarker);
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), error)) {
    if (!entry.path().filename().string().starts_with(prefix)) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat file {};
    // Unlocked: its writer is gone (a live writer holds the lock until its rename).
    if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        names_open_file(entry.path(), fd)) {
      ::unlink(entry.path().c_str());
    }
    ::close(fd);
  }
}

}  // namespace qp::shell::facilities
