#include "commands/force_quit.hpp"

#include <signal.h>

#include <cerrno>

#include "commands/app_kind_arg.hpp"
#include "commands/process_tree.hpp"
#include "platform/app_kit.hpp"

namespace qp {
namespace {

constexpr std::string_view kRelativeRefused = "that is not allowed to be force quit";
constexpr std::string_view kProcessRefused = "that process is not allowed to be force quit";
constexpr std::string_view kAppRefused = "that app is not allowed to be force quit";

std::expected<void, CommandError> quit_process(platform::ProcessInfo& processes, std::int32_t pid,
                                               std::uint64_t started_at) {
  auto info = processes.bsd_info(pid);
  if (!info) return {};                               // gone
  if (start_time_us(*info) != started_at) return {};  // the pid names another process now
  const std::uint32_t own_uid = processes.own_uid();
  auto path = process_path(processes, pid);
  // 0 and negative pids would name process groups or every process to kill(2);
  // pid 1 is the init process (the launch daemon), never the user's to end.
  if (pid <= 1 || !path || info->uid != own_uid || path->empty() ||
      is_system_path(*path, processes.system_folders())) {
    return std::unexpected(platform_error(std::string(kProcessRefused)));
  }
  const int error = processes.kill(pid, SIGKILL);
  if (error == 0 || error == ESRCH) return {};
  return std::unexpected(platform_error(file_name_of(*path) + " refused to quit"));
}

std::expected<void, CommandError> quit_application(platform::WorkspaceFramework& workspace,
                                                   std::int32_t pid, std::string_view bundle_id) {
  if (is_protected_bundle_id(bundle_id)) {
    return std::unexpected(platform_error(std::string(kAppRefused)));
  }
  auto* application_class = workspace.find_running_application_class();
  if (application_class == nullptr) return std::unexpected(unsupported_error("running apps"));
  auto application = application_class->running_application_with_pid(pid);
  if (!application) return {};
  if (application->is_terminated()) return {};
  auto identifier = application->bundle_identifier();
  const bool same = identifier ? identifier->utf8() == bundle_id : bundle_id.empty();
  identifier.reset();
  if (!same) return {};  // the pid names another application now
  if (application->force_terminate()) return {};
  return std::unexpected(platform_error(std::string(bundle_id) + " refused to quit"));
}

}  // namespace

std::expected<void, CommandError> force_quit(const platform::Ports& ports, std::int32_t pid,
                                             AppKind kind, std::string_view bundle_id,
                                             std::uint64_t started_at) {
  const std::int32_t own_pid = ports.processes.own_pid();
  const ParentMap parents = build_parent_map(ports.processes);
  // A thread's id is in no parent map, yet a signal sent to it ends the whole
  // process that owns the thread: only processes themselves are targets.
  const auto owner = ports.processes.owning_process(pid);
  const bool thread_of_a_process = owner && *owner != pid;
  if (thread_of_a_process || is_related_process(pid, own_pid, parents)) {
    return std::unexpected(platform_error(std::string(kRelativeRefused)));
  }
  if (kind == AppKind::Process) return quit_process(ports.processes, pid, started_at);
  return quit_application(ports.workspace, pid, bundle_id);
}

}  // namespace qp

namespace qp {

void force_quit_command(shell::CommandCall& call, const platform::Ports& ports) {
  const shell::CallArgs args(call);
  auto pid = args.i32("pid");
  if (!pid) return call.resolver.reject(nlohmann::json(pid.error()));
  auto kind = arg_app_kind(call, args.command(), "kind");
  if (!kind) return call.resolver.reject(nlohmann::json(kind.error()));
  auto bundle_id = args.text("bundleId");
  if (!bundle_id) return call.resolver.reject(nlohmann::json(bundle_id.error()));
  auto started_at = args.u64("startedAt");
  if (!started_at) return call.resolver.reject(nlohmann::json(started_at.error()));

  auto outcome = force_quit(ports, *pid, *kind, *bundle_id, *started_at);
  if (outcome) {
    call.resolver.resolve("null");
  } else {
    call.resolver.reject(command_error_to_json(outcome.error()));
  }
}

}  // namespace qp
