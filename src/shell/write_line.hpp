// The program's diagnostic lines on standard error.
#pragma once

#include <string>

namespace qp::shell {

// Writes `line` and a newline to standard error in one write, so that lines
// from other threads never interleave within it.
void write_line(const std::string& line);

}  // namespace qp::shell
