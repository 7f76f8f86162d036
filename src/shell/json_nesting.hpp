// How deep JSON from outside the program may nest. Page messages and store
// files deeper than this are refused before they are parsed, so that neither
// parsing nor copying nor writing the value can exhaust the stack.
#pragma once

#include <string_view>

namespace qp::shell {

inline constexpr int kMaxJsonNesting = 256;

// True when no array or object of the JSON text lies deeper than `limit`
// (brackets inside strings do not count). Malformed text is left to the parser.
bool json_nesting_within(std::string_view text, int limit = kMaxJsonNesting);

}  // namespace qp::shell
