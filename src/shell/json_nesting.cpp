/*
 * Measures bracket depth in one pass with a counter instead of recursion, so deep input cannot use
 * up the stack here. It stops at the first bracket beyond the limit or at the one that closes the
 * leading value.
 */
#include "shell/json_nesting.hpp"

namespace qp::shell {

namespace {

constexpr std::string_view kWhiteSpace = " \t\n\r";

}  // namespace

JsonNesting json_nesting(std::string_view text, int limit) {
  const auto start = text.find_first_not_of(kWhiteSpace);
  if (start == std::string_view::npos || (text[start] != '[' && text[start] != '{')) {
    return {true, text.size()};
  }
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // The character after a backslash is skipped, so an escaped quote does not end the string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 2, "[[" passes and "[[[" fails at its third bracket.
      if (++depth > limit) return {false, text.size()};
    } else if (c == ']' || c == '}') {
      // Bracket kinds are not matched against each other. For "[1] x" the depth returns to 0 at
      // index 2, so `end` is 3.
      if (--depth == 0) return {true, i + 1};
    }
  }
  return {true, text.size()};
}

bool json_white_space(std::string_view text) {
  return text.find_first_not_of(kWhiteSpace) == std::string_view::npos;
}

}  // namespace qp::shell
