#include "platform/linux/proc_text.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "shell/regular_file.hpp"

namespace qp::platform::linux_stand_in {

std::optional<std::string> read_text_file(const std::string& path) {
  // The files of /proc and sysfs are regular files; anything else is refused
  // rather than waited on.
  auto text = shell::read_regular_file(path);
  if (!text) return std::nullopt;
  return std::move(*text);
}

bool read_text_file_at(int folder, const char* relative, std::string& into) {
  const int fd = openat(folder, relative, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  constexpr std::size_t kFirstSize = 4096;
  if (into.capacity() < kFirstSize) into.reserve(kFirstSize);
  into.resize(into.capacity());
  std::size_t length = 0;
  bool failed = false;
  for (;;) {
    const ssize_t got = ::read(fd, into.data() + length, into.size() - length);
    if (got < 0) {
      if (errno == EINTR) continue;
      failed = true;
      break;
    }
    length += static_cast<std::size_t>(got);
    if (length < into.size()) break;  // a short read (or none): the end of the file
    into.resize(into.size() * 2);
  }
  close(fd);
  into.resize(failed ? 0 : length);
  return !failed;
}

std::string_view take_line(std::string_view& text) {
  const std::size_t eol = text.find('\n');
  const std::string_view line = text.substr(0, eol);
  text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
  return line;
}

}  // namespace qp::platform::linux_stand_in
