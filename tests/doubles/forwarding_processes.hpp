// A process-information double that hands every call to another one (this
// machine's, usually); tests derive from it and replace the calls they change.
#pragma once

#include <memory>
#include <optional>

#include "platform/process_info.hpp"

namespace qp::doubles {

class ForwardingProcesses : public platform::ProcessInfo {
 public:
  explicit ForwardingProcesses(platform::ProcessInfo& real) : real_(real) {}

  int list_all_pids(std::span<std::int32_t> buffer) override { return real_.list_all_pids(buffer); }
  std::optional<platform::BsdInfo> bsd_info(std::int32_t pid) override {
    return real_.bsd_info(pid);
  }
  int pid_path(std::int32_t pid, std::span<char> buffer) override {
    return real_.pid_path(pid, buffer);
  }
  std::optional<std::uint64_t> phys_footprint(std::int32_t pid) override {
    return real_.phys_footprint(pid);
  }
  std::optional<std::int32_t> owning_process(std::int32_t id) override {
    return real_.owning_process(id);
  }
  // The real handle, whose signals pass through on_signal first.
  std::expected<std::unique_ptr<platform::ProcessHandle>, int> open_process(
      std::int32_t pid) override {
    auto held = real_.open_process(pid);
    if (!held) return std::unexpected(held.error());
    return std::make_unique<Handle>(*this, pid, std::move(*held));
  }
  std::int32_t own_pid() override { return real_.own_pid(); }
  std::uint32_t own_uid() override { return real_.own_uid(); }

 protected:
  // Told of every signal a handle is asked to send, before it is sent: what
  // to answer instead of sending it, or nothing to send it.
  virtual std::optional<int> on_signal(std::int32_t /*pid*/, int /*signal*/) {
    return std::nullopt;
  }

  platform::ProcessInfo& real_;

 private:
  class Handle final : public platform::ProcessHandle {
   public:
    Handle(ForwardingProcesses& owner, std::int32_t pid,
           std::unique_ptr<platform::ProcessHandle> real)
        : owner_(owner), pid_(pid), real_(std::move(real)) {}
    std::optional<platform::BsdInfo> bsd_info() override { return real_->bsd_info(); }
    int path(std::span<char> buffer) override { return real_->path(buffer); }
    int send_signal(int signal) override {
      if (auto answer = owner_.on_signal(pid_, signal)) return *answer;
      return real_->send_signal(signal);
    }

   private:
    ForwardingProcesses& owner_;
    std::int32_t pid_;
    std::unique_ptr<platform::ProcessHandle> real_;
  };
};

}  // namespace qp::doubles
