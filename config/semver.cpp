/*
 * Splits a version text from its end towards its front: the build part is cut off first, then the
 * pre-release, and what is left must be three dot-separated numbers. A step that fails gives up
 * the whole parse, so a caller never gets a half-filled version. Printing puts the parts back in
 * the same layout and leaves out an empty pre-release or build.
 */
#include "config/semver.hpp"

#include <algorithm>
#include <charconv>
#include <ostream>

namespace qp::config {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool all_digits(std::string_view text) { return std::ranges::all_of(text, is_digit); }

bool has_leading_zero(std::string_view text) { return text.size() > 1 && text.front() == '0'; }

// The empty text needs its own test because all_digits is true for it. "0" passes, "01" does not,
// and from_chars reports a value beyond 64 bits as an error.
std::optional<std::uint64_t> numeric(std::string_view text) {
  if (text.empty() || !all_digits(text)) return std::nullopt;
  if (has_leading_zero(text)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Dot-separated, non-empty identifiers; numeric ones of a pre-release may not
// have leading zeros.
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
  while (true) {
    const auto dot = text.find('.');
    const auto part = text.substr(0, dot);
    if (part.empty() || !std::ranges::all_of(part, is_identifier_char)) return false;
    if (numeric_without_leading_zero && all_digits(part) && has_leading_zero(part)) return false;
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer version;
  // The plus is sought before the dash because build text may hold dashes: in "1.0.0+a-b" the dash
  // belongs to the build, not to a pre-release.
  const auto plus = text.find('+');
  if (plus != std::string_view::npos) {
    const auto build = text.substr(plus + 1);
    if (!valid_identifiers(build, false)) return std::nullopt;
    version.build = std::string(build);
    text = text.substr(0, plus);
  }
  const auto dash = text.find('-');
  if (dash != std::string_view::npos) {
    const auto pre = text.substr(dash + 1);
    if (!valid_identifiers(pre, true)) return std::nullopt;
    version.pre_release = std::string(pre);
    text = text.substr(0, dash);
  }
  std::uint64_t* const fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    const auto number = numeric(text.substr(0, dot));
    if (!number) return std::nullopt;
    *fields[i] = *number;
    if (dot != std::string_view::npos) text.remove_prefix(dot + 1);
  }
  return version;
}

std::ostream& operator<<(std::ostream& out, const SemVer& version) {
  out << version.major << '.' << version.minor << '.' << version.patch;
  if (!version.pre_release.empty()) out << '-' << version.pre_release;
  if (!version.build.empty()) out << '+' << version.build;
  return out;
}

}  // namespace qp::config
