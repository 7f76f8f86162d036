// Process information from /proc.
//
// How the proc_* figures are found here:
// - pids: the numeric entries of /proc;
// - a complete record: any process but a zombie (one that has ended);
// - ppid and start time: /proc/<pid>/stat, fields 4 (ppid) and 22 (start time
//   in clock ticks after boot); the start time since the epoch is the boot
//   time ("btime" of /proc/stat) plus those ticks, so it stays the same for a
//   process for as long as it lives;
// - uid: the effective uid, the second figure of the "Uid:" line of
//   /proc/<pid>/status;
// - path: the target of /proc/<pid>/exe; none for a program run from an
//   anonymous memory file ("/memfd:<its own name> (deleted)"), which lies in
//   no folder and whose only name is one it gave itself;
// - the process a thread id belongs to: "Tgid:" of /proc/<id>/status (every
//   thread has a /proc/<id> folder of its own, though /proc lists only the
//   processes);
// - physical footprint: the process's resident anonymous memory plus its
//   swapped-out memory, "RssAnon:" + "VmSwap:" of /proc/<pid>/status (kB),
//   the nearest Linux figure to memory the process itself dirtied; file-backed
//   and shared pages are not counted.
// A walk over every process (read_process) reads the status file alone: its
// "State:" and "PPid:" lines are the same figures as those of the stat file,
// and reading stat as well, which for a process sums over all its threads,
// is left to the few processes whose start time is wanted.
#include "platform/linux/proc_process_info.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

#include "platform/linux/proc_text.hpp"
#include "platform/linux/stand_ins.hpp"

namespace qp::platform::linux_stand_in {
namespace {

template <class Int>
std::optional<Int> parse_number(std::string_view text) {
  Int value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end == text.data()) return std::nullopt;
  return value;
}

std::optional<std::int32_t> pid_of_entry(const char* name) {
  std::string_view text(name);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return parse_number<std::int32_t>(text);
}

std::string_view next_word(std::string_view& text) {
  auto start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    text = {};
    return {};
  }
  text.remove_prefix(start);
  auto end = text.find_first_of(" \t\n");
  auto word = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  return word;
}

// "<pid>/<file>" as a NUL-terminated relative path, without allocating.
class PidFilePath {
 public:
  PidFilePath(std::int32_t pid, std::string_view file) {
    char* end = std::to_chars(text_.data(), text_.data() + 16, pid).ptr;
    *end++ = '/';
    const std::size_t length = std::min(file.size(), text_.size() - 1 - (end - text_.data()));
    std::memcpy(end, file.data(), length);
    end[length] = '\0';
  }
  const char* c_str() const { return text_.data(); }

 private:
  std::array<char, 32> text_{};
};

// Reused by every reading on a thread, so that a walk over every process
// allocates nothing per file.
thread_local std::string stat_buffer;
thread_local std::string status_buffer;

// A zombie has ended and only waits for its parent: it is gone.
bool has_ended(char state) { return state == 'Z' || state == 'X'; }

// The letter of the "State:" line ("State:\tS (sleeping)").
std::optional<char> status_state(std::string_view status) {
  while (!status.empty()) {
    std::string_view line = take_line(status);
    if (!line.starts_with("State:")) continue;
    line.remove_prefix(6);
    auto word = next_word(line);
    if (word.empty()) return std::nullopt;
    return word.front();
  }
  return std::nullopt;
}

std::optional<std::uint64_t> footprint_of_status(std::string_view status) {
  // Kernel threads have neither line; a process without swap may lack VmSwap.
  auto anonymous_kib = status_field(status, "RssAnon");
  if (!anonymous_kib) return std::nullopt;
  auto swap_kib = status_field(status, "VmSwap").value_or(0);
  return (*anonymous_kib + swap_kib) * 1024;
}

}  // namespace

std::optional<ProcStat> parse_proc_stat(std::string_view text) {
  // "<pid> (<comm>) <state> <ppid> ..." with comm possibly holding ") ".
  auto close = text.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(close + 1);
  // Field 3 is the state; ppid is field 4 and the start time field 22.
  ProcStat stat;
  for (int field = 3; field <= 22; ++field) {
    auto word = next_word(rest);
    if (word.empty()) return std::nullopt;
    if (field == 3) {
      stat.state = word.front();
    } else if (field == 4) {
      auto ppid = parse_number<std::int32_t>(word);
      if (!ppid) return std::nullopt;
      stat.ppid = *ppid;
    } else if (field == 22) {
      auto ticks = parse_number<std::uint64_t>(word);
      if (!ticks) return std::nullopt;
      stat.start_ticks = *ticks;
    }
  }
  return stat;
}

std::optional<std::uint64_t> status_field(std::string_view status, std::string_view key,
                                          int index) {
  while (!status.empty()) {
    const std::string_view line = take_line(status);
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ':') {
      std::string_view rest = line.substr(key.size() + 1);
      for (int i = 0; i < index; ++i) next_word(rest);
      return parse_number<std::uint64_t>(next_word(rest));
    }
  }
  return std::nullopt;
}

ProcProcessInfo::ProcProcessInfo(std::string proc_root)
    : root_(std::move(proc_root)),
      root_fd_(open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
      ticks_per_second_(sysconf(_SC_CLK_TCK)) {
  if (auto stat = read_text_file(root_ + "/stat")) {
    std::string_view text = *stat;
    while (!text.empty()) {
      std::string_view line = take_line(text);
      if (line.starts_with("btime ")) {
        line.remove_prefix(6);
        boot_time_ = parse_number<std::uint64_t>(next_word(line));
        break;
      }
    }
  }
  if (ticks_per_second_ <= 0) ticks_per_second_ = 100;
}

ProcProcessInfo::~ProcProcessInfo() {
  if (root_fd_ >= 0) close(root_fd_);
}

std::optional<std::string_view> ProcProcessInfo::read_pid_file(std::int32_t pid,
                                                               std::string_view file,
                                                               std::string& buffer) const {
  if (root_fd_ < 0 || !read_text_file_at(root_fd_, PidFilePath(pid, file).c_str(), buffer)) {
    return std::nullopt;
  }
  return std::string_view(buffer);
}

int ProcProcessInfo::list_all_pids(std::span<std::int32_t> buffer) {
  DIR* dir = opendir(root_.c_str());
  if (dir == nullptr) return 0;
  int count = 0;
  std::size_t written = 0;
  while (dirent* entry = readdir(dir)) {
    auto pid = pid_of_entry(entry->d_name);
    if (!pid) continue;
    ++count;
    if (written < buffer.size()) buffer[written++] = *pid;
  }
  closedir(dir);
  return buffer.empty() ? count : static_cast<int>(written);
}

std::optional<ProcStat> ProcProcessInfo::live_stat(std::int32_t pid) const {
  if (pid <= 0 || !boot_time_) return std::nullopt;
  auto stat_text = read_pid_file(pid, "stat", stat_buffer);
  if (!stat_text) return std::nullopt;
  auto stat = parse_proc_stat(*stat_text);
  if (!stat || has_ended(stat->state)) return std::nullopt;
  return stat;
}

void ProcProcessInfo::set_start_time(BsdInfo& info, const ProcStat& stat) const {
  const auto hz = static_cast<std::uint64_t>(ticks_per_second_);
  info.start_tvsec = *boot_time_ + stat.start_ticks / hz;
  info.start_tvusec = (stat.start_ticks % hz) * 1'000'000 / hz;
}

std::optional<BsdInfo> ProcProcessInfo::bsd_info(std::int32_t pid) {
  auto stat = live_stat(pid);
  if (!stat) return std::nullopt;
  auto status = read_pid_file(pid, "status", status_buffer);
  if (!status) return std::nullopt;
  auto uid = status_field(*status, "Uid", 1);
  if (!uid) return std::nullopt;
  BsdInfo info;
  info.ppid = stat->ppid;
  info.uid = static_cast<std::uint32_t>(*uid);
  set_start_time(info, *stat);
  return info;
}

std::optional<BsdInfo> ProcProcessInfo::start_time_record(std::int32_t pid) {
  auto stat = live_stat(pid);
  if (!stat) return std::nullopt;
  BsdInfo info;
  info.ppid = stat->ppid;
  set_start_time(info, *stat);
  return info;
}

std::optional<ProcessReading> ProcProcessInfo::read_process(std::int32_t pid) {
  if (pid <= 0 || !boot_time_) return std::nullopt;
  auto status = read_pid_file(pid, "status", status_buffer);
  if (!status) return std::nullopt;
  auto state = status_state(*status);
  if (!state || has_ended(*state)) return std::nullopt;
  auto ppid = status_field(*status, "PPid");
  auto uid = status_field(*status, "Uid", 1);
  if (!ppid || *ppid > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
      !uid) {
    return std::nullopt;
  }
  ProcessReading reading;
  reading.info.ppid = static_cast<std::int32_t>(*ppid);
  reading.info.uid = static_cast<std::uint32_t>(*uid);
  reading.start_read = false;
  reading.footprint_read = true;
  reading.footprint = footprint_of_status(*status);
  return reading;
}

int ProcProcessInfo::pid_path(std::int32_t pid, std::span<char> buffer) {
  if (pid <= 0 || buffer.size() < 2 || root_fd_ < 0) return 0;
  ssize_t length =
      readlinkat(root_fd_, PidFilePath(pid, "exe").c_str(), buffer.data(), buffer.size() - 1);
  if (length <= 0) return 0;
  const std::string_view target(buffer.data(), static_cast<std::size_t>(length));
  if (target.starts_with("/memfd:") && target.ends_with(" (deleted)")) return 0;
  buffer[static_cast<std::size_t>(length)] = '\0';
  return static_cast<int>(length);
}

std::optional<std::uint64_t> ProcProcessInfo::phys_footprint(std::int32_t pid) {
  if (pid <= 0) return std::nullopt;
  auto status = read_pid_file(pid, "status", status_buffer);
  if (!status) return std::nullopt;
  return footprint_of_status(*status);
}

std::optional<std::int32_t> ProcProcessInfo::owning_process(std::int32_t id) {
  if (id <= 0) return std::nullopt;
  auto status = read_pid_file(id, "status", status_buffer);
  if (!status) return std::nullopt;
  auto group = status_field(*status, "Tgid");
  if (!group || *group == 0 ||
      *group > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    return std::nullopt;
  return static_cast<std::int32_t>(*group);
}

namespace {

// Through syscall(2): the declarations of Debian 12's <sys/pidfd.h> lack C
// linkage, so a C++ program cannot link against them.
int open_pidfd(std::int32_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0u)); }
int send_through_pidfd(int pidfd, int signal) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0u));
}

class PidfdProcess final : public ProcessHandle {
 public:
  PidfdProcess(ProcessInfo& processes, std::int32_t pid, int pidfd)
      : processes_(processes), pid_(pid), pidfd_(pidfd) {}
  ~PidfdProcess() override { close(pidfd_); }
  PidfdProcess(const PidfdProcess&) = delete;
  PidfdProcess& operator=(const PidfdProcess&) = delete;

  std::optional<BsdInfo> bsd_info() override {
    auto info = processes_.bsd_info(pid_);
    if (!info || has_exited()) return std::nullopt;
    return info;
  }
  int path(std::span<char> buffer) override {
    const int length = processes_.pid_path(pid_, buffer);
    if (length > 0 && has_exited()) return 0;
    return length;
  }
  int send_signal(int signal) override {
    if (send_through_pidfd(pidfd_, signal) == 0) return 0;
    return errno;
  }

 private:
  // A pidfd turns readable once its process has exited (a zombie included).
  bool has_exited() const {
    pollfd exited{pidfd_, POLLIN, 0};
    int ready = 0;
    do {
      ready = poll(&exited, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready != 0;
  }

  ProcessInfo& processes_;
  std::int32_t pid_;
  int pidfd_;
};

}  // namespace

std::expected<std::unique_ptr<ProcessHandle>, int> ProcProcessInfo::open_process(std::int32_t pid) {
  // 0 and negative pids would address process groups or every process.
  if (pid <= 0) return std::unexpected(ESRCH);
  const int pidfd = open_pidfd(pid);
  if (pidfd < 0) return std::unexpected(errno);
  // pidfd_open makes its descriptor close-on-exec.
  return std::make_unique<PidfdProcess>(*this, pid, pidfd);
}

std::int32_t ProcProcessInfo::own_pid() { return static_cast<std::int32_t>(getpid()); }

std::uint32_t ProcProcessInfo::own_uid() { return static_cast<std::uint32_t>(getuid()); }

ProcessInfo& process_info() {
  static ProcProcessInfo info;
  return info;
}

}  // namespace qp::platform::linux_stand_in
