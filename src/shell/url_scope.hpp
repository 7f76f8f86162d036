// URL scopes of the shell's facilities. A URL is parsed and brought into one
// canonical form first (scheme and host in lower case, default port dropped,
// dot segments resolved); the patterns are matched against that form, and the
// facility uses that same form, so what is checked is what is used.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "config/permissions.hpp"

namespace qp::shell {

struct ParsedUrl {
  std::string scheme;  // lower case, without ':'
  bool has_authority = false;
  std::string userinfo;  // as written, without '@'; empty when absent
  bool has_userinfo = false;
  std::string host;                   // lower case; IPv6 with its brackets
  std::optional<std::uint16_t> port;  // absent when omitted or the scheme's default
  std::string path;                   // dot segments resolved (hierarchical URLs)
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // scheme ":" ["//" [userinfo "@"] host [":" port]] path ["?" query] ["#" fragment]
  std::string serialize() const;
  // The same without the fragment: what goes on the wire.
  std::string serialize_without_fragment() const;
};

// Parses an absolute URL. Refuses (with a reason) anything that is not plain
// printable ASCII, malformed percent escapes, encoded '/' or '\' in a path,
// and hierarchical URLs of the web schemes without a host.
std::expected<ParsedUrl, std::string> parse_url(std::string_view text);

// "*" matches any run of characters (the empty one included); everything
// else matches itself.
bool glob_match(std::string_view pattern, std::string_view text);

// The canonical URL when `url` matches an allow pattern and no deny pattern
// of `scope`; otherwise the reason it is refused.
std::expected<ParsedUrl, std::string> check_url_scope(const config::UrlScope& scope,
                                                      std::string_view url);

}  // namespace qp::shell
