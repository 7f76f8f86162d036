// The program's environment switches, read only for their presence: a
// variable that is set counts whatever its value, the empty value included.
#pragma once

#include <cstdlib>

namespace qp {

inline constexpr const char* kOpenPanelVar = "QP_OPEN_PANEL";
inline constexpr const char* kKeepPanelVar = "QP_KEEP_PANEL";
inline constexpr const char* kDebugAnchorVar = "QP_DEBUG_ANCHOR";

inline bool env_present(const char* name) { return std::getenv(name) != nullptr; }

}  // namespace qp
