// The content-security policy of every page the shell serves.
#pragma once

#include <string_view>

namespace qp::config {

inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "media-src 'self' data: blob:";

}  // namespace qp::config
