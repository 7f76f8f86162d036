// How deep JSON from outside the program may nest. Page messages and store
// files deeper than this are refused before they are parsed, so that neither
// parsing nor copying nor writing the value can exhaust the stack.
#pragma once

#include <cstddef>
#include <string_view>

namespace qp::shell {

inline constexpr int kMaxJsonNesting = 256;

// The leading value of a JSON text as its brackets tell it (brackets inside
// strings do not count). Only that value is measured: what follows it is no
// part of it, and a strict parser refuses it before looking inside.
struct JsonNesting {
  bool within_limit = true;  // no array or object of the leading value lies deeper than the limit
  // Just past the bracket that closes the leading array or object; the text's
  // size when the text does not start (after white space) with one, or leaves it open.
  std::size_t end = 0;
};

JsonNesting json_nesting(std::string_view text, int limit = kMaxJsonNesting);

// Malformed text is left to the parser.
inline bool json_nesting_within(std::string_view text, int limit = kMaxJsonNesting) {
  return json_nesting(text, limit).within_limit;
}

// Whether `text` holds nothing but JSON's white space (space, tab, line feed,
// carriage return).
bool json_white_space(std::string_view text);

}  // namespace qp::shell
