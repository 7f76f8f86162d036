// Base64 (RFC 4648, with padding) for bodies that cross the page boundary as JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qp::shell::facilities {

std::string base64_encode(std::string_view bytes);
// Nothing when the text is not valid base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace qp::shell::facilities
