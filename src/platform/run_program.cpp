/*
 * Starts a program directly with posix_spawn, collects both of its output streams and turns the
 * result into trimmed text or an error. Two pipes are made, their write ends are duplicated onto
 * the child's descriptors 1 and 2, and the parent drops its own copies after the spawn. The pipes
 * are read before the child is waited for, since a child blocked on a full pipe would never exit.
 * Output is decoded to valid UTF-8 before trimming, because trimming steps from sequence to
 * sequence. Fd owns each descriptor, so early returns close what was opened.
 */
#include "platform/run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/system_text.hpp"

extern char** environ;

namespace qp {

namespace {

// A file descriptor closed when dropped.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    // Without this check a self-move would close the descriptor and leave the object empty.
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

// A close-on-exec pipe whose ends are above the three standard descriptors,
// so that the child's dup2 onto 1 and 2 always makes a fresh descriptor.
// POSIX pipe and fcntl (macOS has no pipe2): each end is replaced at once by
// a close-on-exec copy, which leaves the plain ends open only for a moment.
std::expected<Pipe, int> make_pipe() {
  int fds[2];
  if (::pipe(fds) != 0) return std::unexpected(errno);
  Fd plain[2] = {Fd(fds[0]), Fd(fds[1])};
  Fd ends[2];
  for (int i = 0; i < 2; ++i) {
    // The 3 is the lowest number the copy may get. dup2 of a descriptor onto itself would leave
    // close-on-exec set, and the child would lose that stream at exec.
    const int copy = ::fcntl(plain[i].get(), F_DUPFD_CLOEXEC, 3);
    // errno is copied into the result before the locals are destroyed, so their close calls cannot
    // change it.
    if (copy < 0) return std::unexpected(errno);
    ends[i] = Fd(copy);
    plain[i].reset();
  }
  return Pipe{std::move(ends[0]), std::move(ends[1])};
}

class FileActions {
 public:
  FileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  ~FileActions() {
    // Only a successful init may be undone; destroying an uninitialised object is undefined.
    if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

// Reads both pipes to their end at the same time, so that a child filling
// one of them never waits for the other to be read.
int drain(Fd& out_fd, Fd& err_fd, std::string& out, std::string& err) {
  std::array<char, 65536> buffer{};
  while (out_fd.valid() || err_fd.valid()) {
    std::array<pollfd, 2> polled{};
    nfds_t count = 0;
    Fd* sources[2] = {nullptr, nullptr};
    std::string* sinks[2] = {nullptr, nullptr};
    // Open streams are packed to the front, so index i means the same stream in all three arrays:
    // once out_fd is closed, err_fd takes slot 0.
    if (out_fd.valid()) {
      polled[count] = {out_fd.get(), POLLIN, 0};
      sources[count] = &out_fd;
      sinks[count++] = &out;
    }
    if (err_fd.valid()) {
      polled[count] = {err_fd.get(), POLLIN, 0};
      sources[count] = &err_fd;
      sinks[count++] = &err;
    }
    if (::poll(polled.data(), count, -1) < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (nfds_t i = 0; i < count; ++i) {
      // Any event counts, not just POLLIN: a hang-up without data must also reach read, whose 0
      // then ends the stream.
      if (polled[i].revents == 0) continue;
      const ssize_t n = ::read(sources[i]->get(), buffer.data(), buffer.size());
      if (n > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // End of file or an error other than EINTR drops this stream from the next poll; after
        // EINTR it stays and is tried again.
        sources[i]->reset();
      }
    }
  }
  return 0;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point of the valid UTF-8 sequence text[begin, end).
char32_t code_point(std::string_view text, std::size_t begin, std::size_t end) {
  const auto lead = static_cast<unsigned char>(text[begin]);
  const std::size_t length = end - begin;
  // The lead byte keeps its payload bits and each further byte adds six: E3 80 80 gives 3, then
  // 0xC0, then 0x3000.
  char32_t value = length == 1   ? lead
                   : length == 2 ? (lead & 0x1Fu)
                   : length == 3 ? (lead & 0x0Fu)
                                 : (lead & 0x07u);
  for (std::size_t i = begin + 1; i < end; ++i) {
    value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3Fu);
  }
  return value;
}

std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 4;
}

std::string decoded_trimmed(std::string_view bytes) {
  // The trimmed view points into the decoded temporary, so it is copied before the expression
  // ends.
  return std::string(trim_white_space(platform::decode_utf8_lossy(bytes)));
}

}  // namespace

std::string command_line_text(std::string_view program, const std::vector<std::string>& arguments) {
  std::string line(program);
  for (const auto& argument : arguments) {
    line += ' ';
    line += argument;
  }
  return line;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end =
        std::min(text.size(), begin + sequence_length(static_cast<unsigned char>(text[begin])));
    if (!is_white_space(code_point(text, begin, end))) break;
    begin = end;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Steps back from the last byte to the lead: for C2 A0 it starts at A0, stops at C2 and
    // decodes U+00A0, which is cut off.
    std::size_t start = end - 1;
    while (start > begin && is_continuation(static_cast<unsigned char>(text[start]))) --start;
    if (!is_white_space(code_point(text, start, end))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::expected<std::string, CommandError> run_program(const std::string& program,
                                                     const std::vector<std::string>& arguments) {
  auto spawn_error = [&](int code) -> CommandError {
    return command_errors::Spawn{program, os_error_from_code(code)};
  };

  auto out_pipe = make_pipe();
  if (!out_pipe) return std::unexpected(spawn_error(out_pipe.error()));
  auto err_pipe = make_pipe();
  if (!err_pipe) return std::unexpected(spawn_error(err_pipe.error()));

  FileActions actions;
  if (!actions.ok()) return std::unexpected(spawn_error(ENOMEM));
  if (int rc =
          ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
      rc != 0) {
    return std::unexpected(spawn_error(rc));
  }
  if (int rc =
          ::posix_spawn_file_actions_adddup2(actions.get(), out_pipe->write.get(), STDOUT_FILENO);
      rc != 0) {
    return std::unexpected(spawn_error(rc));
  }
  if (int rc =
          ::posix_spawn_file_actions_adddup2(actions.get(), err_pipe->write.get(), STDERR_FILENO);
      rc != 0) {
    return std::unexpected(spawn_error(rc));
  }

  // The pointers borrow from program and arguments, which must stay unchanged until posix_spawn
  // returns; the list ends with the null pointer it requires.
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
  // While the parent held a write end, the pipe would never report its end and drain would wait
  // forever.
  out_pipe->write.reset();
  err_pipe->write.reset();
  if (spawned != 0) return std::unexpected(spawn_error(spawned));

  std::string out;
  std::string err;
  drain(out_pipe->read, err_pipe->read, out, err);
  // After a failed poll the child must not block on a pipe nobody reads.
  out_pipe->read.reset();
  err_pipe->read.reset();

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(spawn_error(errno));
  }

  // Zero means a normal exit with code 0. Exit code 3 is reported as 3, death by a signal as -1.
  if (status != 0) {
    const std::int32_t exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return std::unexpected(command_errors::Command{command_line_text(program, arguments), exit_code,
                                                   decoded_trimmed(err)});
  }
  return decoded_trimmed(out);
}

}  // namespace qp
