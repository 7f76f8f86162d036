#include "commands/force_quit.hpp"

#include <signal.h>

#include <algorithm>
#include <cerrno>

#include "commands/app_kind_arg.hpp"
#include "commands/process_tree.hpp"
#include "commands/running_apps.hpp"
#include "platform/app_kit.hpp"
#include "platform/system_text.hpp"

namespace qp {
namespace {

constexpr std::string_view kRelativeRefused = "that is not allowed to be force quit";
constexpr std::string_view kProcessRefused = "that process is not allowed to be force quit";
constexpr std::string_view kAppRefused = "that app is not allowed to be force quit";

// The identity is read through `process`, which holds the process the pid
// named when it was opened, and the signal goes through it too: a process that
// takes the pid after the listed one ended is neither read nor signalled.
std::expected<void, CommandError> quit_process(platform::ProcessInfo& processes,
                                               platform::ProcessHandle& process, std::int32_t pid,
                                               std::uint64_t started_at,
                                               std::optional<std::string_view> listed_path) {
  auto info = process.bsd_info();
  if (!info) return {};                               // gone
  if (start_time_us(*info) != started_at) return {};  // the pid names another process now
  const std::uint32_t own_uid = processes.own_uid();
  auto path = process_path(process);
  if (listed_path && path && *path != *listed_path) return {};  // another program has the pid
  // 0 and negative pids would name process groups or every process to kill(2);
  // pid 1 is the init process (the launch daemon), never the user's to end.
  if (pid <= 1 || !path || info->uid != own_uid || path->empty() || is_system_path(*path)) {
    return std::unexpected(platform_error(std::string(kProcessRefused)));
  }
  const int error = process.send_signal(SIGKILL);
  if (error == 0 || error == ESRCH) return {};
  return std::unexpected(platform_error(file_name_of(*path) + " refused to quit"));
}

// Whether the application's process is still the one listed and may be
// ended: false when it has ended or the pid now names a process started at
// another time (a later run of the same application has the same
// identifier); the checks of a process apply as well: the user's own, and
// under a system path only as a regular application's process.
std::expected<bool, CommandError> application_process_may_end(
    platform::ProcessInfo& processes, platform::ProcessHandle& process, std::uint64_t started_at,
    const platform::RunningApplicationObject& application) {
  auto info = process.bsd_info();
  if (!info) return false;                               // ended meanwhile
  if (start_time_us(*info) != started_at) return false;  // another process has the pid now
  auto path = process_path(process);
  if (info->uid != processes.own_uid() || !path || path->empty() ||
      (is_system_path(*path) &&
       application.activation_policy() != platform::kActivationPolicyRegular)) {
    return std::unexpected(platform_error(std::string(kProcessRefused)));
  }
  return true;
}

std::expected<void, CommandError> quit_application(const platform::Ports& ports,
                                                   platform::ProcessHandle& process,
                                                   std::int32_t pid, std::string_view bundle_id,
                                                   std::uint64_t started_at,
                                                   std::optional<std::string_view> listed_path) {
  auto* application_class = ports.workspace.find_running_application_class();
  if (application_class == nullptr) return std::unexpected(unsupported_error("running apps"));
  auto found = application_class->running_application_with_pid(pid);
  if (!found) return std::unexpected(platform_error(std::move(found.error())));
  auto& application = *found;
  if (!application) return {};
  if (application->is_terminated()) return {};
  auto identifier = application->bundle_identifier();
  const bool same =
      identifier ? platform::text_of_bytes(identifier->utf8()) == bundle_id : bundle_id.empty();
  identifier.reset();
  if (!same) return {};  // the pid names another application now
  if (listed_path && bundle_path_of(*application) != *listed_path) return {};
  // Read after the lookup: a held process still running then is the one the
  // lookup found.
  auto may_end = application_process_may_end(ports.processes, process, started_at, *application);
  if (!may_end) return std::unexpected(std::move(may_end.error()));
  if (!*may_end) return {};
  if (application->force_terminate(process)) return {};
  return std::unexpected(platform_error(std::string(bundle_id) + " refused to quit"));
}

}  // namespace

std::expected<void, CommandError> force_quit(const platform::Ports& ports, std::int32_t pid,
                                             AppKind kind, std::string_view bundle_id,
                                             std::uint64_t started_at,
                                             std::optional<std::string_view> listed_path) {
  const std::int32_t own_pid = ports.processes.own_pid();
  // A thread's id has no parent of its own, yet a signal sent to it ends the
  // whole process that owns the thread: only processes themselves are targets.
  const auto owner = ports.processes.owning_process(pid);
  const bool thread_of_a_process = owner && *owner != pid;
  if (thread_of_a_process || is_related_process(pid, own_pid, ports.processes)) {
    return std::unexpected(platform_error(std::string(kRelativeRefused)));
  }
  auto session = ports.workspace.session_processes();
  if (!session) return std::unexpected(platform_error(std::move(session.error())));
  if (std::ranges::find(*session, pid) != session->end()) {
    return std::unexpected(
        platform_error(std::string(kind == AppKind::App ? kAppRefused : kProcessRefused)));
  }
  if (kind == AppKind::App && is_protected_bundle_id(bundle_id)) {
    return std::unexpected(platform_error(std::string(kAppRefused)));
  }
  auto held = ports.processes.open_process(pid);
  if (!held) {
    if (held.error() == ESRCH) return {};  // gone
    if (kind == AppKind::App) {
      return std::unexpected(platform_error(std::string(bundle_id) + " refused to quit"));
    }
    auto path = process_path(ports.processes, pid);
    if (!path || path->empty())
      return std::unexpected(platform_error(std::string(kProcessRefused)));
    return std::unexpected(platform_error(file_name_of(*path) + " refused to quit"));
  }
  if (kind == AppKind::Process) {
    return quit_process(ports.processes, **held, pid, started_at, listed_path);
  }
  return quit_application(ports, **held, pid, bundle_id, started_at, listed_path);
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
  auto path = args.optional_text("path");
  if (!path) return call.resolver.reject(nlohmann::json(path.error()));

  auto outcome = force_quit(ports, *pid, *kind, *bundle_id, *started_at,
                            *path ? std::optional<std::string_view>(**path) : std::nullopt);
  if (outcome) {
    call.resolver.resolve("null");
  } else {
    call.resolver.reject(command_error_to_json(outcome.error()));
  }
}

}  // namespace qp
