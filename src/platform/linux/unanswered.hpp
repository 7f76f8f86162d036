// The one wording of a system service that let a call's time limit pass, so
// that every service's answer says the same thing the same way.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace qp::platform::linux_stand_in {

// "<service> did not answer within 2 s" (whole seconds), or "... within 250 ms".
inline std::string did_not_answer(std::string_view service, std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  const std::string span =
      ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
  return std::string(service) + " did not answer within " + span;
}

}  // namespace qp::platform::linux_stand_in
