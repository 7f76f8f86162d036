/*
 * Prefixes the text and leaves the writing to write_line.
 */
#include "shell/gtk/log_line.hpp"

#include "shell/write_line.hpp"

namespace qp::shell::gtk {

void log_line(const std::string& text) { write_line("[quibblepad] " + text); }

}  // namespace qp::shell::gtk
