/*
 * Opens and reads files without waiting on whatever lies at the path, and turns each failure into
 * a FileError. read_regular_file() gets its descriptor from open_regular_file(), which checks the
 * type, and hands it to read_open_file(), which holds the byte limit against the reported size
 * first and then against the bytes read. OwnedFd closes the descriptor on the early returns.
 */
#include "shell/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace qp::shell {

namespace {

// The caller's errno comes in by value, so building the message cannot change it.
FileError failure(std::string_view what, const std::filesystem::path& path, int error) {
  return {error == ENOENT ? FileError::Kind::Missing : FileError::Kind::Unreadable,
          std::string(what) + " " + path.string() + ": " + std::strerror(error)};
}

}  // namespace

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  if (this != &other) {
    // The old descriptor would leak if it were not closed here; the check above keeps a self-move
    // from closing the one held.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

OwnedFd::~OwnedFd() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<OwnedFd, FileError> open_regular_file(const std::filesystem::path& path, int flags,
                                                    mode_t mode) {
  OwnedFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode));
  if (fd.get() < 0) return std::unexpected(failure("cannot open", path, errno));
  struct stat info {};
  // Asked of the descriptor, not the path, so a file swapped in after the open changes nothing.
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(failure("cannot inspect", path, errno));
  if (!S_ISREG(info.st_mode)) {
    return std::unexpected(
        FileError{FileError::Kind::NotRegular, path.string() + " is not a regular file"});
  }
  return fd;
}

std::expected<std::string, FileError> read_regular_file(const std::filesystem::path& path,
                                                        std::size_t limit, int flags) {
  auto fd = open_regular_file(path, O_RDONLY | flags);
  if (!fd) return std::unexpected(std::move(fd.error()));
  return read_open_file(*fd, path, limit);
}

std::expected<std::string, FileError> read_open_file(const OwnedFd& fd,
                                                     const std::filesystem::path& path,
                                                     std::size_t limit) {
  auto too_large = [&] {
    return FileError{FileError::Kind::TooLarge,
                     path.string() + " holds more than " + std::to_string(limit) + " bytes"};
  };
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(failure("cannot inspect", path, errno));
  if (static_cast<std::uintmax_t>(info.st_size) > limit) return std::unexpected(too_large());
  std::string contents;
  char buffer[65536];
  while (true) {
    // One byte past the limit is asked for, to tell a file that ends there from one that goes on.
    const std::size_t room = limit - contents.size();
    // With limit 10 and 10 bytes held, room is 0 and one byte is asked for: none back means the
    // end, one means too large.
    const ssize_t n = ::read(fd.get(), buffer, room < sizeof buffer ? room + 1 : sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(failure("cannot read", path, errno));
    }
    if (n == 0) break;
    if (static_cast<std::size_t>(n) > room) return std::unexpected(too_large());
    contents.append(buffer, static_cast<std::size_t>(n));
  }
  return contents;
}

}  // namespace qp::shell
