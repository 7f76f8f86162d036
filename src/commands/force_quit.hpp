// Force quit of one entry of the running-apps list, after checking that the
// pid still names that entry and that it may be ended at all.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "commands/app_kind.hpp"
#include "errors/command_error.hpp"
#include "platform/ports.hpp"
#include "shell/command_call.hpp"

namespace qp {

// Success also when the target is gone or the pid now names something else.
// `listed_path`, when given, is the path the list gave the entry: a process
// whose executable, or an application whose bundle, lies elsewhere now is
// something else.
std::expected<void, CommandError> force_quit(
    const platform::Ports& ports, std::int32_t pid, AppKind kind, std::string_view bundle_id,
    std::uint64_t started_at, std::optional<std::string_view> listed_path = std::nullopt);

// Reads "pid", "kind", "bundleId", "startedAt" and, when present, "path",
// runs force_quit and answers the call.
void force_quit_command(shell::CommandCall& call, const platform::Ports& ports);

}  // namespace qp
