// Reading files from places the user can write without ever waiting on them:
// a named pipe, a device or a socket put where a file is expected would
// otherwise hold the reader in open() or read() for good.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <limits>
#include <string>

namespace qp::shell {

struct FileError {
  enum class Kind {
    Missing,     // nothing at the path
    NotRegular,  // a named pipe, device, socket or folder
    Unreadable,  // any other failure of open, fstat or read
    TooLarge,    // more bytes than the reader takes
  };
  Kind kind = Kind::Unreadable;
  std::string message;  // "cannot open <path>: <reason>", "<path> is not a regular file", ...
};

// A file descriptor closed when dropped.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept;
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd();

  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// Opens `path` with `flags` plus O_NONBLOCK, O_CLOEXEC and O_NOCTTY (so the
// open itself cannot wait) and keeps it only when fstat shows a regular file.
// `mode` is used when `flags` holds O_CREAT.
std::expected<OwnedFd, FileError> open_regular_file(const std::filesystem::path& path, int flags,
                                                    mode_t mode = 0);

// The whole of the regular file at `path`, opened as above with `flags` added
// to O_RDONLY; TooLarge when it holds more than `limit` bytes, told by its size
// before anything is read and, should it grow meanwhile, by what is read,
// never more than `limit` + 1 bytes.
std::expected<std::string, FileError> read_regular_file(
    const std::filesystem::path& path, std::size_t limit = std::numeric_limits<std::size_t>::max(),
    int flags = 0);

// The same for a file already open as `fd` (`path` names it in messages).
std::expected<std::string, FileError> read_open_file(
    const OwnedFd& fd, const std::filesystem::path& path,
    std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace qp::shell
