// Starting an outside program directly (never through a shell), each argument
// handed over as it stands; the child is reaped in the background.
#pragma once

#include <expected>
#include <string>
#include <vector>

namespace qp::shell::facilities {

// `program` is looked up on PATH when it holds no '/'. Standard input is
// /dev/null; the child gets a session of its own and default signal handling.
std::expected<int, std::string> spawn_detached(const std::string& program,
                                               const std::vector<std::string>& arguments);

}  // namespace qp::shell::facilities
