#include "shell/facilities/atomic_file.hpp"

#include <fcntl.h>
#include <signal.h>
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

// "<name>.tmp-<pid>-<n>" beside the target.
constexpr std::string_view kTempMarker = ".tmp-";

std::filesystem::path temporary_for(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  return target.parent_path() / (target.filename().string() + std::string(kTempMarker) +
                                 std::to_string(getpid()) + "-" + std::to_string(++counter));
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
  const auto temporary = temporary_for(target);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errno_text("cannot create", temporary, errno));
  const auto fail = [&](std::string_view what) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return std::unexpected(errno_text(what, temporary, error));
  };
  if (!write_all(fd, contents)) return fail("cannot write");
  if (::fsync(fd) != 0) return fail("cannot flush");
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(errno_text("cannot close", temporary, error));
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(errno_text("cannot replace", target, error));
  }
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
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const std::string rest = name.substr(prefix.size());
    const auto dash = rest.find('-');
    if (dash == std::string::npos) continue;
    const std::string pid_text = rest.substr(0, dash);
    if (pid_text.empty() || pid_text.size() > 9 ||
        pid_text.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const auto pid = static_cast<pid_t>(std::stol(pid_text));
    if (pid == getpid()) continue;
    if (::kill(pid, 0) != 0 && errno == ESRCH) std::filesystem::remove(entry.path(), error);
  }
}

}  // namespace qp::shell::facilities
