// A process-information double that hands every call to another one (this
// machine's, usually); tests derive from it and replace the calls they change.
#pragma once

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
  int kill(std::int32_t pid, int signal) override { return real_.kill(pid, signal); }
  std::int32_t own_pid() override { return real_.own_pid(); }
  std::uint32_t own_uid() override { return real_.own_uid(); }

 protected:
  platform::ProcessInfo& real_;
};

}  // namespace qp::doubles
