/*
 * Turns URL text into parts in one canonical form and decides by glob patterns whether that form
 * may be used. Parsing runs in a fixed order: character check, scheme, fragment and query split
 * off, backslashes and unsafe characters rewritten, authority, escape check, then the path. A step
 * that fails ends the parse with a reason as the unexpected value. The scope check serializes the
 * parsed parts, matches patterns against that text and hands back the same parts. Nothing is kept
 * between calls.
 */
#include "shell/url_scope.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace qp::shell {

namespace {

// The cast matters because std::tolower is undefined for negative values other than EOF, which a
// signed char can hold.
char lower_ascii(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string lowered(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), lower_ascii);
  return out;
}

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || std::isalpha(static_cast<unsigned char>(scheme.front())) == 0) {
    return false;
  }
  return std::ranges::all_of(scheme, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
  });
}

// Schemes whose URLs always have a host and whose '\' counts as '/'.
bool is_web_scheme(std::string_view scheme) {
  static constexpr std::array<std::string_view, 6> kWeb = {"http", "https", "ws",
                                                           "wss",  "ftp",   "file"};
  return std::ranges::find(kWeb, scheme) != kWeb.end();
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// A '%' needs two hexadecimal digits after it, so "%4" and "%zz" fail. The index skips the digits
// of a good escape.
bool valid_escapes(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 2 >= text.size() || !is_hex(text[i + 1]) || !is_hex(text[i + 2])) return false;
    i += 2;
  }
  return true;
}

// Characters that may not appear in a URI as they stand ('"', '<', '>', '\\',
// '^', '`', '{', '|', '}'), written as percent escapes, as browsers do.
std::string escape_unsafe(std::string_view text) {
  // '%' is not in the set, so escapes already in the text are not escaped a second time. '{'
  // (0x7B) becomes "%7B".
  static constexpr std::string_view kUnsafe = "\"<>\\^`{|}";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (kUnsafe.find(c) == std::string_view::npos) {
      out += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

// Expects exactly two lower-case hexadecimal digits in `hex_lower`; the text's own digits may be
// in either case.
bool has_escape_of(std::string_view text, std::string_view hex_lower) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] == '%' && lower_ascii(text[i + 1]) == hex_lower[0] &&
        lower_ascii(text[i + 2]) == hex_lower[1]) {
      return true;
    }
  }
  return false;
}

// The caller must have checked the character with is_hex; other characters give meaningless
// numbers.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return lower_ascii(c) - 'a' + 10;
}

// Letters, digits, '-', '.', '_' and '~': also the characters a host may hold.
bool is_unreserved(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_' ||
         c == '~';
}

// A path segment as servers compare it: escapes of unreserved characters and
// of ';' decoded (in either case of hexadecimal digits), others left as they
// stand, so that "%2e%2E%3b" is seen as the "..;" it stands for.
std::string decoded_segment(std::string_view segment) {
  std::string out;
  out.reserve(segment.size());
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == '%' && i + 2 < segment.size() && is_hex(segment[i + 1]) &&
        is_hex(segment[i + 2])) {
      const auto c = static_cast<char>(hex_value(segment[i + 1]) * 16 + hex_value(segment[i + 2]));
      // "%2e" is 2 * 16 + 14 = 46, a '.', and is decoded; "%2F" is a '/', which is not in the set,
      // and stays as three characters.
      if (is_unreserved(c) || c == ';') {
        out += c;
        i += 2;
        continue;
      }
    }
    out += segment[i];
  }
  return out;
}

// Removes "." and ".." segments (also written with %2e) from a path that
// starts with '/'. Fails on segments that some servers read as dot segments
// ("..;x", also written with %2e and %3b).
std::expected<std::string, std::string> resolve_dot_segments(std::string_view path) {
  // The segments are views into `path`, joined into a new string before returning.
  std::vector<std::string_view> out;
  std::size_t start = 1;  // skip the leading '/'
  bool trailing_slash = false;
  while (true) {
    const auto slash = path.find('/', start);
    const auto segment =
        path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    const bool last = slash == std::string_view::npos;
    const std::string decoded = decoded_segment(segment);
    // Without a ';' the head is the whole segment and the sizes agree, so a plain ".." goes on to
    // be resolved. "..;x" has the shorter head ".." and is refused, while "a;x" passes.
    const auto head = std::string_view(decoded).substr(0, decoded.find(';'));
    if (head.size() != decoded.size() && (head == "." || head == "..")) {
      return std::unexpected(std::string("ambiguous dot segment in the path"));
    }
    if (decoded == ".") {
      trailing_slash = last;
    } else if (decoded == "..") {
      // A ".." at the root has nothing to remove and is dropped, so "/../a" becomes "/a".
      if (!out.empty()) out.pop_back();
      // A dot segment at the end names a folder, so its slash is kept: "/a/b/.." becomes "/a/".
      trailing_slash = last;
    } else {
      // The segment is kept as written, not decoded; decoding serves the comparison alone. Empty
      // segments are kept too, so "/a//b" retains both slashes.
      out.push_back(segment);
      trailing_slash = false;
    }
    if (last) break;
    start = slash + 1;
  }
  std::string result;
  for (const auto segment : out) {
    result += '/';
    result += segment;
  }
  if (trailing_slash || result.empty()) result += '/';
  return result;
}

// Fills in userinfo, host and port. `url.scheme` must already be set in lower case, since it
// decides whether a host is required and which port is the default.
std::expected<void, std::string> parse_authority(std::string_view authority, ParsedUrl& url) {
  std::string_view hostport = authority;
  // The last '@' ends the userinfo, so in "a@b@c" the host is "c". An empty userinfo counts as
  // absent, and its '@' vanishes from the canonical form.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    url.userinfo = std::string(authority.substr(0, at));
    url.has_userinfo = !url.userinfo.empty();
    hostport = authority.substr(at + 1);
  }
  std::string_view host;
  std::string_view port_text;
  bool has_port = false;
  // A bracketed host is handled first because its own colons would otherwise be taken for the
  // start of a port. Its content is checked for permitted characters, not for a well-formed
  // address.
  if (hostport.starts_with('[')) {
    const auto close = hostport.find(']');
    if (close == std::string_view::npos) return std::unexpected(std::string("unclosed IPv6 host"));
    host = hostport.substr(0, close + 1);
    const auto inner = host.substr(1, host.size() - 2);
    if (inner.empty() ||
        !std::ranges::all_of(inner, [](char c) { return is_hex(c) || c == ':' || c == '.'; })) {
      return std::unexpected(std::string("invalid IPv6 host"));
    }
    const auto after = hostport.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::unexpected(std::string("invalid host"));
      has_port = true;
      port_text = after.substr(1);
    }
  } else {
    const auto colon = hostport.find(':');
    host = hostport.substr(0, colon);
    if (colon != std::string_view::npos) {
      has_port = true;
      port_text = hostport.substr(colon + 1);
    }
    // '%' is not an unreserved character, so a host with an escape is refused, including one whose
    // unsafe characters parse_url has just escaped.
    if (!std::ranges::all_of(host, is_unreserved)) {
      return std::unexpected(std::string("invalid character in the host"));
    }
  }
  url.host = lowered(host);
  if (url.host.empty() && is_web_scheme(url.scheme) && url.scheme != "file") {
    return std::unexpected(std::string("the URL has no host"));
  }
  if (has_port && !port_text.empty()) {
    // At most five digits reach std::stoul, so it cannot throw for the text or the range; 65536 to
    // 99999 are caught by the check after it.
    if (port_text.size() > 5 ||
        !std::ranges::all_of(port_text, [](char c) { return c >= '0' && c <= '9'; })) {
      return std::unexpected(std::string("invalid port"));
    }
    const auto value = std::stoul(std::string(port_text));
    if (value > 65535) return std::unexpected(std::string("invalid port"));
    const auto port = static_cast<std::uint16_t>(value);
    if (port != default_port(url.scheme)) url.port = port;
  }
  return {};
}

}  // namespace

std::string ParsedUrl::serialize_without_fragment() const {
  std::string out = scheme + ":";
  if (has_authority) {
    out += "//";
    if (has_userinfo) out += userinfo + "@";
    out += host;
    if (port) out += ":" + std::to_string(*port);
  } else if (path.starts_with("//")) {
    // Without "/." the path would read as a host the next time it is parsed.
    out += "/.";
  }
  out += path;
  if (query) out += "?" + *query;
  return out;
}

std::string ParsedUrl::serialize() const {
  std::string out = serialize_without_fragment();
  if (fragment) out += "#" + *fragment;
  return out;
}

std::expected<ParsedUrl, std::string> parse_url(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string("empty URL"));
  if (text.size() > 16384) return std::unexpected(std::string("URL too long"));
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f) {
      return std::unexpected(
          std::string("the URL holds a space, a control or a non-ASCII character"));
    }
  }
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || !valid_scheme(text.substr(0, colon))) {
    return std::unexpected(std::string("not an absolute URL"));
  }
  ParsedUrl url;
  url.scheme = lowered(text.substr(0, colon));
  std::string rest(text.substr(colon + 1));
  const bool web = is_web_scheme(url.scheme);

  // The fragment is cut off before the query is looked for, because a '?' after '#' belongs to the
  // fragment.
  if (const auto hash = rest.find('#'); hash != std::string::npos) {
    url.fragment = rest.substr(hash + 1);
    rest.resize(hash);
  }
  if (const auto question = rest.find('?'); question != std::string::npos) {
    url.query = rest.substr(question + 1);
    rest.resize(question);
  }
  if (web) std::ranges::replace(rest, '\\', '/');
  if (url.query) url.query = escape_unsafe(*url.query);
  if (url.fragment) url.fragment = escape_unsafe(*url.fragment);
  rest = escape_unsafe(rest);

  // `hier` is a view into `rest`, so `rest` must not change from here on.
  std::string_view hier = rest;
  if (hier.starts_with("//")) {
    url.has_authority = true;
    const auto slash = hier.find('/', 2);
    const auto authority = hier.substr(2, slash == std::string_view::npos ? hier.npos : slash - 2);
    if (auto ok = parse_authority(authority, url); !ok) return std::unexpected(ok.error());
    hier = slash == std::string_view::npos ? std::string_view() : hier.substr(slash);
  } else if (web) {
    return std::unexpected(std::string("a " + url.scheme + " URL needs \"//\" and a host"));
  }

  if (!valid_escapes(url.userinfo) || !valid_escapes(hier) ||
      (url.query && !valid_escapes(*url.query)) ||
      (url.fragment && !valid_escapes(*url.fragment))) {
    return std::unexpected(std::string("malformed percent escape"));
  }

  if (hier.empty() && url.has_authority && web) {
    url.path = "/";
  } else if (hier.starts_with('/')) {
    // A server that decodes these escapes could split the path differently from the dot-segment
    // step below. For schemes outside the web list a raw '\' is already "%5C" by now and is
    // refused here as well.
    if (has_escape_of(hier, "2f") || has_escape_of(hier, "5c") || has_escape_of(hier, "00")) {
      return std::unexpected(std::string("encoded '/', '\\' or NUL in the path"));
    }
    auto resolved = resolve_dot_segments(hier);
    if (!resolved) return std::unexpected(resolved.error());
    url.path = std::move(*resolved);
  } else {
    // Paths without a leading '/', such as the one in "mailto:a@b", have no segments to resolve
    // and are kept, as is the empty path after a non-web authority.
    url.path = std::string(hier);
  }
  return url;
}

// Matches the whole text without recursion by remembering the latest '*'. On a mismatch that star
// takes one character more and matching resumes after it. For "*ab" on "aab", 'b' fails against
// the second 'a', the star takes the first 'a', and "ab" then matches.
bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    // The star is tested before the literal comparison, so a '*' in the pattern stays a wildcard
    // even where the text holds a '*'.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::expected<ParsedUrl, std::string> check_url_scope(const config::UrlScope& scope,
                                                      std::string_view url) {
  auto parsed = parse_url(url);
  if (!parsed) return std::unexpected("url refused: " + parsed.error());
  const std::string canonical = parsed->serialize();
  const auto matches = [&](const std::string& pattern) { return glob_match(pattern, canonical); };
  // Deny patterns are tried first, so a URL that matches both lists is refused.
  if (std::ranges::any_of(scope.deny, matches)) {
    return std::unexpected("url denied by the scope: " + canonical);
  }
  // An empty allow list refuses every URL, since any_of over nothing is false.
  if (!std::ranges::any_of(scope.allow, matches)) {
    return std::unexpected("url not allowed by the scope: " + canonical);
  }
  return parsed;
}

}  // namespace qp::shell
