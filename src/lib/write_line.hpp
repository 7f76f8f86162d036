// The program's diagnostic lines on standard error.
#pragma once

#include <string>

namespace qp {

// Writes `line` and a newline to standard error in one write.
void write_line(const std::string& line);

}  // namespace qp
