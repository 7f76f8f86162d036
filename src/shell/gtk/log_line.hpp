// The shell's diagnostic lines on standard error, each marked as the program's.
#pragma once

#include <string>

namespace qp::shell::gtk {

// Writes "[quibblepad] <text>" and a newline to standard error.
void log_line(const std::string& text);

}  // namespace qp::shell::gtk
