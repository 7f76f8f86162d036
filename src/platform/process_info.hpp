// Process information and signals: proc_listallpids, proc_pidinfo
// (PROC_PIDTBSDINFO), proc_pidpath, proc_pid_rusage, kill, getpid, getuid.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>

namespace qp::platform {

// The fields of a complete proc_bsdinfo record that the program reads.
struct BsdInfo {
  std::int32_t ppid = 0;
  std::uint32_t uid = 0;
  std::uint64_t start_tvsec = 0;   // start time, seconds since the UNIX epoch
  std::uint64_t start_tvusec = 0;  // and its microseconds
  friend bool operator==(const BsdInfo&, const BsdInfo&) = default;
};

// A process's record as a walk over every process reads it: the record, or
// where the start time costs a reading of its own, the record without it;
// and the footprint where the same reading gives that too.
struct ProcessReading {
  BsdInfo info;
  bool start_read = true;                  // false: info's start time is unset; bsd_info has it
  bool footprint_read = false;             // false: ask phys_footprint for it
  std::optional<std::uint64_t> footprint;  // when read: phys_footprint's answer
};

// Size of PROC_PIDPATHINFO_MAXSIZE, the buffer proc_pidpath is given.
inline constexpr std::size_t kPidPathBufferSize = 4096;

// One process, held from the moment it was opened: what is read through it
// or sent through it concerns that process alone, never one that took its
// pid after it ended.
class ProcessHandle {
 public:
  virtual ~ProcessHandle() = default;
  // ProcessInfo::bsd_info of the held process; nothing once it has ended.
  virtual std::optional<BsdInfo> bsd_info() = 0;
  // ProcessInfo::pid_path of the held process; 0 or less once it has ended.
  virtual int path(std::span<char> buffer) = 0;
  // kill through the handle: 0 on success, otherwise the errno value (ESRCH
  // once the held process has ended, whatever has its pid now).
  virtual int send_signal(int signal) = 0;
};

class ProcessInfo {
 public:
  virtual ~ProcessInfo() = default;

  // proc_listallpids: with an empty buffer, the number of pids there are;
  // otherwise fills the buffer and answers the number of pids written (or
  // the number there are, which may exceed the buffer). Below 1 on failure.
  virtual int list_all_pids(std::span<std::int32_t> buffer) = 0;

  // proc_pidinfo with PROC_PIDTBSDINFO: the record when the call returned it
  // complete, nothing otherwise (no such process, incomplete record).
  virtual std::optional<BsdInfo> bsd_info(std::int32_t pid) = 0;

  // bsd_info for a walk that wants the start time of a few processes only
  // and may want the footprint next: where one reading gives the rest of the
  // record and the footprint, that reading alone; otherwise the record.
  virtual std::optional<ProcessReading> read_process(std::int32_t pid) {
    auto info = bsd_info(pid);
    if (!info) return std::nullopt;
    ProcessReading reading;
    reading.info = *info;
    return reading;
  }

  // bsd_info for a caller that reads the start time alone: where that can be
  // read by itself, a record of which only start_tvsec and start_tvusec
  // count; otherwise bsd_info's. Nothing when the process has ended.
  virtual std::optional<BsdInfo> start_time_record(std::int32_t pid) { return bsd_info(pid); }

  // proc_pidpath into a zero-filled buffer: the length written, 0 or less on failure.
  virtual int pid_path(std::int32_t pid, std::span<char> buffer) = 0;

  // proc_pid_rusage with RUSAGE_INFO_V2: ri_phys_footprint, nothing when the call fails.
  virtual std::optional<std::uint64_t> phys_footprint(std::int32_t pid) = 0;

  // The process an id belongs to: the id itself for a process; for the id of
  // one thread of a process, that process (Linux numbers threads from the same
  // ids as processes; macOS does not, so there it is always the id itself).
  // Nothing when the id names neither.
  virtual std::optional<std::int32_t> owning_process(std::int32_t id) = 0;

  // A handle to the process that has `pid` now; the errno value when it
  // cannot be held (ESRCH: no process has it).
  virtual std::expected<std::unique_ptr<ProcessHandle>, int> open_process(std::int32_t pid) = 0;

  virtual std::int32_t own_pid() = 0;
  virtual std::uint32_t own_uid() = 0;
};

}  // namespace qp::platform
