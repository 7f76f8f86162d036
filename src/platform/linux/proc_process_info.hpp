// Process information read from a /proc file system (the machine's own, or a
// copy of one in tests).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/process_info.hpp"

namespace qp::platform::linux_stand_in {

// The fields of /proc/<pid>/stat that the stand-in reads; the command name in
// parentheses may itself hold blanks and parentheses.
struct ProcStat {
  char state = '?';
  std::int32_t ppid = 0;
  std::uint64_t start_ticks = 0;  // clock ticks after boot
};
std::optional<ProcStat> parse_proc_stat(std::string_view text);

class ProcProcessInfo final : public ProcessInfo {
 public:
  explicit ProcProcessInfo(std::string proc_root = "/proc");
  ~ProcProcessInfo() override;
  ProcProcessInfo(const ProcProcessInfo&) = delete;
  ProcProcessInfo& operator=(const ProcProcessInfo&) = delete;

  int list_all_pids(std::span<std::int32_t> buffer) override;
  std::optional<BsdInfo> bsd_info(std::int32_t pid) override;
  // ppid, uid and footprint from the status text alone; the start time,
  // which only the stat text holds, is left to bsd_info.
  std::optional<ProcessReading> read_process(std::int32_t pid) override;
  // The stat text alone.
  std::optional<BsdInfo> start_time_record(std::int32_t pid) override;
  int pid_path(std::int32_t pid, std::span<char> buffer) override;
  std::optional<std::uint64_t> phys_footprint(std::int32_t pid) override;
  std::optional<std::int32_t> owning_process(std::int32_t id) override;
  // A pidfd: the signal reaches the process that had the pid when it was
  // opened, or none. Its readings are those of bsd_info and pid_path, taken
  // for the held process's when it has not ended after them (while it runs,
  // no other process can have its pid).
  std::expected<std::unique_ptr<ProcessHandle>, int> open_process(std::int32_t pid) override;
  std::int32_t own_pid() override;
  std::uint32_t own_uid() override;

 private:
  // The text of <pid>/<file> into a buffer this thread reuses for that file;
  // nothing when it cannot be read.
  std::optional<std::string_view> read_pid_file(std::int32_t pid, std::string_view file,
                                                std::string& buffer) const;

  // The parsed stat text of a process that has not ended.
  std::optional<ProcStat> live_stat(std::int32_t pid) const;
  void set_start_time(BsdInfo& info, const ProcStat& stat) const;

  std::string root_;
  int root_fd_ = -1;  // the proc root, opened once: files are opened relative to it
  std::optional<std::uint64_t> boot_time_;
  long ticks_per_second_;
};

// A "<key>:" line of /proc/<pid>/status: its number at `index` (0 is the
// first), if any.
std::optional<std::uint64_t> status_field(std::string_view status, std::string_view key,
                                          int index = 0);

}  // namespace qp::platform::linux_stand_in
