// The command dispatcher: the program's 22 commands, one row each, with their
// arguments and answers.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "lib/app_state.hpp"
#include "platform/ports.hpp"
#include "shell/command_call.hpp"

namespace qp {

// Taken (true) or refused (false, the name is not one of the program's
// commands; the call is left unanswered for the shell to reject). The window
// and share commands keep what they remember in `state`.
bool handle_invoke(const platform::Ports& ports, const AppState& state, shell::CommandCall& call);

// One of the program's commands and a sketch of its arguments object (empty
// for a command that reads none), in the order of the dispatcher's table.
struct CommandSummary {
  std::string_view name;
  std::string_view arguments;
};
std::vector<CommandSummary> command_summaries();

// Answers a level reading: its decimal digits, or the rejection value.
void respond_level(shell::Resolver& resolver, std::expected<std::uint8_t, nlohmann::json> level);

}  // namespace qp
