// The five facilities the program registers at start-up.
#pragma once

#include <memory>
#include <vector>

#include "shell/facility.hpp"

namespace qp::shell::facilities {

std::unique_ptr<Facility> make_opener();
std::unique_ptr<Facility> make_positioner();
std::unique_ptr<Facility> make_store();
std::unique_ptr<Facility> make_http();
// A per-user login entry that starts the running executable, no extra arguments.
std::unique_ptr<Facility> make_autostart();

// The shell's own modules (event, window, ...) that every shell registers
// itself, beside the five facilities the program registers.
std::vector<std::unique_ptr<Facility>> core_modules();

}  // namespace qp::shell::facilities
