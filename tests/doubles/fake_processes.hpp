// A process-information double: a table of processes a test writes, the
// program's own pid and uid, and a record of every signal sent. It never
// signals a real process. A handle holds the entry it was opened on: once
// that entry is gone (ended, or replaced by another process with its pid),
// the handle reads nothing and its signals answer ESRCH.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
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
  // Which process this is, set by add(): a process that takes the pid of an
  // ended one is another.
  std::uint64_t identity = 0;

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
  // Run once, right after the next handle is opened, and right before the
  // next signal of a handle.
  std::function<void()> after_open;
  std::function<void()> before_signal;

  ProcessSpec& add(std::int32_t pid, ProcessSpec spec = {}) {
    spec.identity = ++identities_;
    table.emplace_back(pid, std::move(spec));
    return table.back().second;
  }
  // The process at `pid` ends and another takes its pid.
  ProcessSpec& replace(std::int32_t pid, ProcessSpec spec) {
    std::erase_if(table, [pid](const auto& entry) { return entry.first == pid; });
    return add(pid, std::move(spec));
  }
  const ProcessSpec* find(std::int32_t pid) const {
    for (const auto& entry : table) {
      if (entry.first == pid) return &entry.second;
    }
    return nullptr;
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
  std::expected<std::unique_ptr<platform::ProcessHandle>, int> open_process(
      std::int32_t pid) override {
    const ProcessSpec* spec = find(pid);
    if (spec == nullptr) return std::unexpected(ESRCH);
    auto handle = std::make_unique<Handle>(*this, pid, spec->identity);
    if (auto hook = std::exchange(after_open, nullptr)) hook();
    return handle;
  }
  std::int32_t own_pid() override { return self_pid; }
  std::uint32_t own_uid() override { return self_uid; }

 private:
  class Handle final : public platform::ProcessHandle {
   public:
    Handle(FakeProcesses& processes, std::int32_t pid, std::uint64_t identity)
        : processes_(processes), pid_(pid), identity_(identity) {}
    std::optional<platform::BsdInfo> bsd_info() override {
      if (!held()) return std::nullopt;
      return processes_.bsd_info(pid_);
    }
    int path(std::span<char> buffer) override {
      if (!held()) return 0;
      return processes_.pid_path(pid_, buffer);
    }
    int send_signal(int signal) override {
      if (auto hook = std::exchange(processes_.before_signal, nullptr)) hook();
      if (!held()) return ESRCH;
      return processes_.deliver(pid_, signal);
    }

   private:
    bool held() const {
      const ProcessSpec* spec = processes_.find(pid_);
      return spec != nullptr && spec->identity == identity_;
    }
    FakeProcesses& processes_;
    std::int32_t pid_;
    std::uint64_t identity_;
  };

  int deliver(std::int32_t pid, int signal) {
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

  std::uint64_t identities_ = 0;
  mutable std::mutex mutex_;
  std::vector<SentSignal> signals_;
};

}  // namespace qp::doubles
