#include "shell/facilities/atomic_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "shell/regular_file.hpp"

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

std::string temporary_for(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  return name + std::string(kTempMarker) + std::to_string(getpid()) + "-" +
         std::to_string(++counter);
}

bool lock_file(int fd, int how) {
  while (::flock(fd, how) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

std::optional<FileIdentity> identity_in(int folder, const std::string& name) {
  struct stat named {};
  if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return FileIdentity{named.st_dev, named.st_ino};
}

// Whether `name` in `folder` still names the file open as `fd`.
bool names_open_file(int folder, const std::string& name, int fd) {
  struct stat open_file {};
  return ::fstat(fd, &open_file) == 0 &&
         identity_in(folder, name) == FileIdentity{open_file.st_dev, open_file.st_ino};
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
  const auto folder_path = target.parent_path();
  if (auto made = make_folders(folder_path); !made) return made;
  const OwnedFd folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) {
    return std::unexpected(errno_text("cannot open the folder", folder_path, errno));
  }
  return write_file_atomically_in(folder.get(), folder_path, target.filename().string(), contents);
}

std::expected<void, std::string> write_file_atomically_in(int folder,
                                                          const std::filesystem::path& folder_path,
                                                          const std::string& name,
                                                          std::string_view contents,
                                                          std::optional<FileIdentity> replacing) {
  // The temporary file is locked from its creation until it has replaced the
  // target. A store opening meanwhile may take the new file for a leftover
  // in the moment before the lock and remove it: then start again.
  std::string temporary;
  int fd = -1;
  for (;;) {
    temporary = temporary_for(name);
    fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0600);
    if (fd < 0) return std::unexpected(errno_text("cannot create", folder_path / temporary, errno));
    // A file system without locks: the file is written unlocked.
    if (!lock_file(fd, LOCK_EX) || names_open_file(folder, temporary, fd)) break;
    ::close(fd);
  }
  const auto give_up = [&](std::string text) {
    ::unlinkat(folder, temporary.c_str(), 0);
    ::close(fd);
    return std::unexpected(std::move(text));
  };
  const auto fail = [&](std::string_view what) {
    return give_up(errno_text(what, folder_path / temporary, errno));
  };
  if (!write_all(fd, contents)) return fail("cannot write");
  if (::fsync(fd) != 0) return fail("cannot flush");
  if (replacing && identity_in(folder, name) != replacing) {
    return give_up((folder_path / name).string() + " changed while it was saved");
  }
  if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    return give_up(errno_text("cannot replace", folder_path / name, errno));
  }
  // Closing drops the lock; the contents were flushed above.
  ::close(fd);
  // The rename is durable only once the folder itself is flushed.
  ::fsync(folder);
  return {};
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
        names_open_file(AT_FDCWD, entry.path().string(), fd)) {
      ::unlink(entry.path().c_str());
    }
    ::close(fd);
  }
}

}  // namespace qp::shell::facilities
