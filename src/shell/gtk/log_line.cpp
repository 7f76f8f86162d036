#include "shell/gtk/log_line.hpp"

#include <cstdio>

namespace qp::shell::gtk {

void log_line(const std::string& text) { std::fprintf(stderr, "[quibblepad] %s\n", text.c_str()); }

}  // namespace qp::shell::gtk
