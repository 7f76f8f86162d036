// The command dispatcher: the program's 22 commands, one row each, with their
// arguments and answers.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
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

// The compact text of a command's result, or, for a result the writer cannot
// write (a text that is not UTF-8), the writer's complaint to reject the call with.
std::expected<std::string, nlohmann::json> result_text(const nlohmann::ordered_json& result);

// Answers a level reading: its decimal digits, or the rejection value.
void respond_level(shell::Resolver& resolver, std::expected<std::uint8_t, nlohmann::json> level);

}  // namespace qp
