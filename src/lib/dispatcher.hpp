// The command dispatcher: the program's 22 commands, their arguments and answers.
#pragma once

#include "platform/ports.hpp"
#include "shell/command_call.hpp"

namespace qp {

// Taken (true) or refused (false, the name is not one of the program's commands).
bool handle_invoke(const platform::Ports& ports, shell::CommandCall& call);

}  // namespace qp
