// How long NetworkManager has to answer each kind of call before the call
// fails as unanswered.
#pragma once

#include <chrono>

namespace qp::platform::network_manager {

// How long NetworkManager has to answer a call. Reads and changes are waited
// for by commands on the main thread; the requests that start a join run on
// the blocking pool and may take as long as NetworkManager itself allows.
enum class CallKind { kRead, kChange, kJoin };
struct AnswerLimits {
  std::chrono::milliseconds read = std::chrono::seconds(2);
  std::chrono::milliseconds change = std::chrono::seconds(3);
  std::chrono::milliseconds join = std::chrono::seconds(25);  // D-Bus's own default
  std::chrono::milliseconds of(CallKind kind) const;
};

}  // namespace qp::platform::network_manager
