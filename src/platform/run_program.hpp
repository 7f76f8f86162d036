// The one way the native half runs an external program: started directly
// (no shell) with its arguments, standard input from nothing, both output
// streams captured in full.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "errors/command_error.hpp"

namespace qp {

// Runs `program` (an absolute path) with `arguments` and waits for it to end.
// Exit status 0 gives the trimmed standard output; a start failure "spawn";
// a non-zero status or a signal "command" with the trimmed standard error.
std::expected<std::string, CommandError> run_program(const std::string& program,
                                                     const std::vector<std::string>& arguments);

// The program path, then one space and each argument, unquoted.
std::string command_line_text(std::string_view program, const std::vector<std::string>& arguments);

// Without the Unicode White_Space characters at either end (valid UTF-8 in).
std::string_view trim_white_space(std::string_view text);

}  // namespace qp
