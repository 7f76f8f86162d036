// Semantic version texts: "MAJOR.MINOR.PATCH[-PRE.RELEASE][+BUILD.META]".
#pragma once

#include <optional>
#include <string_view>

#include "config/app_context.hpp"

namespace qp::config {

// Nothing when `text` is not a semantic version (missing or extra parts,
// leading zeros, empty or invalid identifiers, numbers beyond 64 bits).
std::optional<SemVer> parse_semver(std::string_view text);

}  // namespace qp::config
