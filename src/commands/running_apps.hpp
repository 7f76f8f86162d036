// The running-apps list: the user's biggest memory consumers, regular
// applications with the memory of their auxiliary processes folded in, and
// plain processes of the user that belong to none.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "commands/app_kind.hpp"
#include "errors/command_error.hpp"
#include "platform/app_kit.hpp"
#include "platform/ports.hpp"
#include "platform/process_info.hpp"

namespace qp {

struct RunningApp {
  std::int32_t pid = 0;
  std::string name;
  AppKind kind = AppKind::App;
  std::string bundle_id;         // empty for a process
  std::string path;              // bundle path, or the executable path of a process
  std::uint64_t started_at = 0;  // microseconds since the epoch; 0 when unknown
  std::uint64_t bytes = 0;       // summed physical footprint
  friend bool operator==(const RunningApp&, const RunningApp&) = default;
};

inline constexpr std::size_t kMaxListedApps = 14;

// {"pid","name","kind","bundleId","path","startedAt","bytes"} in that order.
nlohmann::ordered_json to_json(const RunningApp& app);

// The path an application is listed with: its bundle's, as text; empty
// without one.
std::string bundle_path_of(const platform::RunningApplicationObject& application);

// At most 14 entries, largest first.
std::expected<std::vector<RunningApp>, CommandError> list_apps(const platform::Ports& ports);

// The regular applications of the workspace that may be listed, in workspace
// order, with `bytes` 0.
std::expected<std::vector<RunningApp>, CommandError> running_applications(
    const platform::Ports& ports);

struct WalkRules {
  // An application's helpers are the processes it started (the nearest
  // application among a process's ancestors), not only those in its bundle.
  bool helpers_are_descendants = false;
  // Processes that take no part at all: neither entries nor helpers.
  std::span<const std::int32_t> session_processes;
};

// The walk over every process: folds the footprint of each of the user's
// unrelated processes into its application (same pid, or inside its bundle,
// or a helper by the rules) or adds it as a process entry; then drops
// unmeasured entries, sorts by size and keeps the first 14.
std::vector<RunningApp> fold_processes(std::vector<RunningApp> applications,
                                       platform::ProcessInfo& processes, WalkRules rules = {});

}  // namespace qp
