// A CommandError as the plain JSON value a page receives.
#pragma once

#include <nlohmann/json.hpp>

#include "errors/command_error.hpp"

namespace qp::doubles {

inline nlohmann::json error_json(const CommandError& error) {
  return nlohmann::json::parse(command_error_to_json(error).dump());
}

}  // namespace qp::doubles
