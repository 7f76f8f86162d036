// A process-information double: a table of processes a test writes, the
// program's own pid and uid, and a record of every signal sent. It never
// signals a real process.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/process_info.hpp"

namespace qp::doubles {

// The program's own pid and its user's uid in the double, unless a test sets others.
inline constexpr std::int32_t kOwnPid = 500;
inline constexpr std::uint32_t kUser = 501;

struct ProcessSpec {
  std::int32_t ppid = 1;
  std::uint32_t uid = kUser;
  std::uint64_t start_tvsec = 1'700'000'000;
  std::uint64_t start_tvusec = 0;
  std::optional<std::string> path;
  std::optional<std::uint64_t> footprint;
  bool record_complete = true;  // proc_pidinfo returns the whole record
  // Ends once a walk has read it (read_process): bsd_info has nothing then.
  bool ended_after_walk = false;
  // Set for the id of a thread: the process it belongs to. Threads are not
  // listed, yet their records, paths and signals answer as a process's do.
  std::optional<std::int32_t> process_of_thread;

  // Chainable set-up: processes.add(42).parent(7).exe("/usr/local/bin/x").memory(100).
  ProcessSpec& parent(std::int32_t value) {
    ppid = value;
    return *this;
  }
  ProcessSpec& user(std::uint32_t value) {
    uid = value;
    return *this;
  }
  ProcessSpec& started(std::uint64_t seconds, std::uint64_t micros) {
    start_tvsec = seconds;
    start_tvusec = micros;
    return *this;
  }
  ProcessSpec& exe(std::string value) {
    path = std::move(value);
    return *this;
  }
  ProcessSpec& memory(std::uint64_t value) {
    footprint = value;
    return *this;
  }
  ProcessSpec& thread_of(std::int32_t process) {
    process_of_thread = process;
    return *this;
  }
  ProcessSpec& ends_after_walk() {
    ended_after_walk = true;
    return *this;
  }
  ProcessSpec& incomplete() {
    record_complete = false;
    return *this;
  }
};

struct SentSignal {
  std::int32_t pid = 0;
  int signal = 0;
  friend bool operator==(const SentSignal&, const SentSignal&) = default;
};

class FakeProcesses final : public platform::ProcessInfo {
 public:
  std::int32_t self_pid = kOwnPid;
  std::uint32_t self_uid = kUser;
  // In listing order.
  std::vector<std::pair<std::int32_t, ProcessSpec>> table;
  // errno that kill answers for a pid (0 or absent: the signal is delivered
  // and the process disappears from the table).
  std::map<std::int32_t, int> kill_errors;
  // How read_process answers: as by default (bsd_info's record), or as the
  // /proc stand-in does (the footprint along with the record, the start time
  // left to bsd_info). The calls of both are counted either way.
  bool reads_like_proc = false;
  int footprint_calls = 0;
  int record_calls = 0;

  ProcessSpec& add(std::int32_t pid, ProcessSpec spec = {}) {
    table.emplace_back(pid, std::move(spec));
    return table.back().second;
  }
  std::vector<SentSignal> signals() const {
    std::lock_guard lock(mutex_);
    return signals_;
  }

  int list_all_pids(std::span<std::int32_t> buffer) override {
    const auto is_process = [](const auto& entry) { return !entry.second.process_of_thread; };
    if (buffer.empty()) return static_cast<int>(std::ranges::count_if(table, is_process));
    std::size_t written = 0;
    for (const auto& entry : table) {
      if (written == buffer.size()) break;
      if (is_process(entry)) buffer[written++] = entry.first;
    }
    return static_cast<int>(written);
  }
  std::optional<platform::BsdInfo> bsd_info(std::int32_t pid) override {
    ++record_calls;
    const ProcessSpec* spec = find(pid);
    if (spec == nullptr || !spec->record_complete || spec->ended_after_walk) return std::nullopt;
    return platform::BsdInfo{spec->ppid, spec->uid, spec->start_tvsec, spec->start_tvusec};
  }
  std::optional<platform::ProcessReading> read_process(std::int32_t pid) override {
    if (!reads_like_proc) return ProcessInfo::read_process(pid);
    const ProcessSpec* spec = find(pid);
    if (spec == nullptr || !spec->record_complete) return std::nullopt;
    platform::ProcessReading reading;
    reading.info.ppid = spec->ppid;
    reading.info.uid = spec->uid;
    reading.start_read = false;
    reading.footprint_read = true;
    reading.footprint = spec->footprint;
    return reading;
  }
  int pid_path(std::int32_t pid, std::span<char> buffer) override {
    const ProcessSpec* spec = find(pid);
    if (spec == nullptr || !spec->path) return 0;
    const std::size_t length = std::min(spec->path->size(), buffer.size());
    std::memcpy(buffer.data(), spec->path->data(), length);
    return static_cast<int>(length);
  }
  std::optional<std::uint64_t> phys_footprint(std::int32_t pid) override {
    ++footprint_calls;
    const ProcessSpec* spec = find(pid);
    if (spec == nullptr) return std::nullopt;
    return spec->footprint;
  }
  std::optional<std::int32_t> owning_process(std::int32_t id) override {
    const ProcessSpec* spec = find(id);
    if (spec == nullptr) return std::nullopt;
    return spec->process_of_thread.value_or(id);
  }
  int kill(std::int32_t pid, int signal) override {
    {
      std::lock_guard lock(mutex_);
      signals_.push_back({pid, signal});
    }
    if (auto error = kill_errors.find(pid); error != kill_errors.end() && error->second != 0) {
      return error->second;
    }
    std::erase_if(table, [pid](const auto& entry) { return entry.first == pid; });
    return 0;
  }
  std::int32_t own_pid() override { return self_pid; }
  std::uint32_t own_uid() override { return self_uid; }

 private:
  const ProcessSpec* find(std::int32_t pid) const {
    for (const auto& entry : table) {
      if (entry.first == pid) return &entry.second;
    }
    return nullptr;
  }

  mutable std::mutex mutex_;
  std::vector<SentSignal> signals_;
};

}  // namespace qp::doubles
