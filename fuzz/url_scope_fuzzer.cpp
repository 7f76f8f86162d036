// URLs a page asks the HTTP client or the opener for. Whatever the text, the
// parser answers; its canonical form parses again to itself (what is checked
// is what is used, so the check must not change its mind on the used form);
// and a URL a scope admits matches an allow pattern and no deny pattern.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/permissions.hpp"
#include "fuzz/fuzz_check.hpp"
#include "shell/url_scope.hpp"

namespace {

using qp::fuzz::check;

bool matches_any(const std::vector<std::string>& patterns, std::string_view text) {
  for (const auto& pattern : patterns) {
    if (qp::shell::glob_match(pattern, text)) return true;
  }
  return false;
}

void check_scope(const qp::config::UrlScope& scope, std::string_view url) {
  const auto admitted = qp::shell::check_url_scope(scope, url);
  if (!admitted) {
    check(!admitted.error().empty(), "a refused URL has a reason");
    return;
  }
  const std::string canonical = admitted->serialize();
  check(matches_any(scope.allow, canonical), "an admitted URL matches an allow pattern", canonical);
  check(!matches_any(scope.deny, canonical), "an admitted URL matches no deny pattern", canonical);
  const auto again = qp::shell::check_url_scope(scope, canonical);
  check(again.has_value(), "the canonical form of an admitted URL is admitted", canonical);
  check(again->serialize() == canonical, "admitting the canonical form keeps it", canonical);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto parsed = qp::shell::parse_url(text)) {
    const std::string canonical = parsed->serialize();
    const auto reparsed = qp::shell::parse_url(canonical);
    check(reparsed.has_value(), "the canonical form parses", canonical);
    check(reparsed->serialize() == canonical, "the canonical form is stable", canonical);
    const std::string wire = parsed->serialize_without_fragment();
    check(canonical.starts_with(wire), "the wire form is the canonical one less its fragment");
  }

  static const auto table = qp::config::default_permission_table();
  check_scope(table.http_scope, text);
  check_scope(table.opener_scope, text);

  // The matcher itself: a pattern without '*' matches only itself, and "*"
  // matches everything. The input is split at its first newline.
  if (const auto cut = text.find('\n'); cut != text.npos) {
    const auto pattern = text.substr(0, cut);
    const auto subject = text.substr(cut + 1);
    if (pattern.find('*') == pattern.npos) {
      check(qp::shell::glob_match(pattern, subject) == (pattern == subject),
            "a plain pattern matches only itself");
    }
    check(qp::shell::glob_match("*", subject), "\"*\" matches everything");
    if (qp::shell::glob_match(pattern, subject)) {
      std::string star_prefixed = "*";
      star_prefixed += pattern;
      check(qp::shell::glob_match(star_prefixed, subject), "a leading \"*\" only widens a match");
    }
  }
  return 0;
}
