// Runs one of the program's handlers from the shell's event loop: what it
// throws is written as a diagnostic line and goes no further, since the
// callers are C callbacks of the desktop's libraries.
#pragma once

#include <exception>
#include <string>

#include "shell/write_line.hpp"

namespace qp::shell {

template <class Handler>
void call_handler(const std::string& what, Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    write_line("[quibblepad] " + what + " handler failed: " + error.what());
  } catch (...) {
    write_line("[quibblepad] " + what + " handler failed");
  }
}

}  // namespace qp::shell
