/*
 * Checks the URL parser and the scope check that decides which URLs the HTTP client and the URL
 * opener accept. Fixed tables give each URL an expected verdict and canonical text, and
 * check_table runs them against the default permission table. The same rows, then seeded random
 * URLs, go through a round trip of parsing, serialising and parsing again, which must change
 * neither the text nor the verdict. The last tests pin down parsed fields, glob matching and the
 * precedence of deny rules on small inputs.
 */
#include "shell/url_scope.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <random>

#include "config/permissions.hpp"

namespace qp::shell {
namespace {

// Refused rows leave canonical empty, because check_table compares the text only for URLs that are
// meant to pass and do.
struct ScopeCase {
  std::string url;
  bool allowed;
  std::string canonical;  // the form used when allowed
};

std::string host() { return std::string(config::service_host()); }

void check_table(const config::UrlScope& scope, const std::vector<ScopeCase>& cases,
                 const char* title) {
  std::cout << title << "\n";
  for (const auto& c : cases) {
    const auto result = check_url_scope(scope, c.url);
    std::cout << "  " << (result ? "ALLOWED " : "refused ") << c.url << "  ->  "
              << (result ? result->serialize() : result.error()) << "\n";
    // EXPECT records a wrong verdict and carries on, so one run reports every row that disagrees.
    EXPECT_EQ(result.has_value(), c.allowed)
        << c.url << ": " << (result ? result->serialize() : result.error());
    // The result can be dereferenced only when it holds a URL, and a row admitted by mistake has
    // no canonical text to compare with.
    if (result && c.allowed) {
      EXPECT_EQ(result->serialize(), c.canonical) << c.url;
    }
  }
}

std::vector<ScopeCase> http_cases() {
  // The upper-case row spells its host out instead of using h, so it expects to pass only when the
  // configured host is quibblepad.example.
  const std::string h = host();
  const std::string base = "https://" + h;
  // The subscribe path must match exactly, so a trailing slash, query or fragment refuses it,
  // while anything may follow /ingest/. Escapes count as decoded once: %2e%2e is a dot segment and
  // is refused, but %252e%252e yields only the literal text %2e%2e and passes unchanged. An
  // escaped semicolon is refused after dots, as in ..%3b, yet accepted inside an ordinary name
  // such as a%3bb.
  return {
      {base + "/ingest/i/v0/e/", true, base + "/ingest/i/v0/e/"},
      {base + "/api/subscribe", true, base + "/api/subscribe"},
      {base + "/ingest/", true, base + "/ingest/"},
      {"HTTPS://" + std::string("QUIBBLEPAD.EXAMPLE") + "/ingest/x", h == "quibblepad.example",
       base + "/ingest/x"},
      {base + ":443/ingest/x", true, base + "/ingest/x"},
      {base + "/ingest/x?y=1#z", true, base + "/ingest/x?y=1#z"},
      {base + "/ingest/a/./b", true, base + "/ingest/a/b"},
      {base + "\\ingest\\x", true, base + "/ingest/x"},
      // the home page and other paths of the same host
      {base + "/", false, ""},
      {base, false, ""},
      {base + "/ingest", false, ""},
      {base + "/api/subscribe/", false, ""},
      {base + "/api/subscribe?x=1", false, ""},
      {base + "/api/subscribe#frag", false, ""},
      {base + "/api/Subscribe", false, ""},
      {base + "/api/subscribe/..", false, ""},
      // dot segments and encoded separators
      {base + "/ingest/../x", false, ""},
      {base + "/ingest/%2e%2e/x", false, ""},
      {base + "/ingest/.%2E/api/x", false, ""},
      {base + "/ingest/%2F..%2Fx", false, ""},
      {base + "/ingest/..%2fx", false, ""},
      {base + "/ingest/..%5cx", false, ""},
      {base + "/ingest/..;/x", false, ""},
      {base + "/ingest/..%3b/admin", false, ""},
      {base + "/ingest/..%3B/admin", false, ""},
      {base + "/ingest/%2e%2e%3B/admin", false, ""},
      {base + "/ingest/%2E.%3bx/admin", false, ""},
      {base + "/ingest/.%3b/x", false, ""},
      {base + "/ingest/%2e;/x", false, ""},
      {base + "/ingest/a%3bb/x", true, base + "/ingest/a%3bb/x"},
      {base + "/ingest/%252e%252e%253b/x", true, base + "/ingest/%252e%252e%253b/x"},
      {base + "/ingest/%00", false, ""},
      {base + "/ingest/%zz", false, ""},
      // user-info tricks, other hosts and ports, other schemes
      {"https://" + h + "@evil.test/ingest/x", false, ""},
      {"https://user:pw@" + h + "/ingest/x", false, ""},
      {"https://" + h + ":8443/ingest/x", false, ""},
      {"https://" + h + ":443@evil.test/ingest/x", false, ""},
      {"https://evil" + h + "/ingest/x", false, ""},
      {"https://" + h + ".evil.test/ingest/x", false, ""},
      {"https://" + h + "./ingest/x", false, ""},
      {"https://sub." + h + "/ingest/x", false, ""},
      {"http://" + h + "/ingest/x", false, ""},
      {"wss://" + h + "/ingest/x", false, ""},
      {"https:" + h + "/ingest/x", false, ""},
      {"https:///ingest/x", false, ""},
      {"https://" + h + "%2fingest/x", false, ""},
      {"https://" + h + "#@evil.test/ingest/x", false, ""},
      {"https://" + h + "/ingest/x y", false, ""},
      {" https://" + h + "/ingest/x", false, ""},
      {"https://" + h + "/ingest/\n", false, ""},
      {"/ingest/x", false, ""},
      {"", false, ""},
  };
}

std::vector<ScopeCase> opener_cases() {
  // Scheme and host are lower-cased but the path keeps its case, and an empty web path becomes
  // "/". Quotes, angle brackets, backticks and braces are escaped in path, query and fragment,
  // whereas a brace in the host refuses the URL.
  return {
      {"https://" + host() + "/quibblepad?utm_source=quibblepad#support", true,
       "https://" + host() + "/quibblepad?utm_source=quibblepad#support"},
      {"http://example.org", true, "http://example.org/"},
      {"HTTPS://Example.ORG/A", true, "https://example.org/A"},
      {"mailto:someone@example.org", true, "mailto:someone@example.org"},
      {"MAILTO:someone@example.org", true, "mailto:someone@example.org"},
      {"tel:+15555550100", true, "tel:+15555550100"},
      {"https://example.org/a\"b<c>?q=`x`#{y}", true,
       "https://example.org/a%22b%3Cc%3E?q=%60x%60#%7By%7D"},
      {"https://example.org{/x", false, ""},
      {"javascript:alert(1)", false, ""},
      {"JavaScript:alert(1)", false, ""},
      {"file:///etc/passwd", false, ""},
      {"file:/etc/passwd", false, ""},
      {"data:text/html,<script>alert(1)</script>", false, ""},
      {"ftp://example.org/x", false, ""},
      {"smb://example.org/share", false, ""},
      {"https:example.org", false, ""},
      {"https://", false, ""},
      {"--help", false, ""},
      {"-https://example.org", false, ""},
      {"https://exa mple.org", false, ""},
      {"https://example.org/\xc3\xa9", false, ""},
      // a path that begins with "//" in a URL without a host stays a path
      {"mailto:/..//evil/x", true, "mailto:/.//evil/x"},
      {"tel:/.//evil.test/", true, "tel:/.//evil.test/"},
  };
}

TEST(UrlScope, HttpScopeAdmitsOnlyTheTwoServicePaths) {
  check_table(config::default_permission_table().http_scope, http_cases(), "HTTP client scope:");
}

TEST(UrlScope, OpenerScopeAdmitsMailPhoneAndWebLinksOnly) {
  check_table(config::default_permission_table().opener_scope, opener_cases(), "URL opener scope:");
}

// Canonicalising is idempotent: the canonical form parses back to itself, and
// every scope decides on it as on the URL it came from. False when the URL is
// not parsed at all.
bool expect_canonical_form_is_stable(const std::string& url) {
  const auto first = parse_url(url);
  if (!first) return false;
  const std::string canonical = first->serialize();
  const auto again = parse_url(canonical);
  EXPECT_TRUE(again) << url << " -> " << canonical << ": " << (again ? "" : again.error());
  // The URL did parse the first time, so it counts as parsed; the failure is already recorded and
  // again has no value to inspect.
  if (!again) return true;
  EXPECT_EQ(again->serialize(), canonical) << "from " << url;
  // Equal text alone could hide a path that turned into a host. Resolving mailto:/..//evil/x
  // leaves the path //evil/x, which written straight after the scheme would read as host evil; the
  // form mailto:/.//evil/x keeps it a path.
  EXPECT_EQ(again->has_authority, first->has_authority) << url << " -> " << canonical;
  EXPECT_EQ(again->host, first->host) << url << " -> " << canonical;
  // Kept in a local because the loop below holds pointers to its members.
  const auto table = config::default_permission_table();
  for (const auto* scope : {&table.http_scope, &table.opener_scope}) {
    EXPECT_EQ(check_url_scope(*scope, canonical).has_value(),
              check_url_scope(*scope, url).has_value())
        << url << " -> " << canonical;
  }
  return true;
}

TEST(UrlScope, CanonicalFormsOfTheTablesAreStable) {
  int parsed = 0;
  for (const auto& cases : {http_cases(), opener_cases()}) {
    for (const auto& c : cases) parsed += expect_canonical_form_is_stable(c.url) ? 1 : 0;
  }
  // An unparsed URL is not checked any further, so without this floor the test could pass while
  // checking almost nothing.
  EXPECT_GT(parsed, 40);
}

TEST(UrlScope, CanonicalFormsOfRandomUrlsAreStable) {
  // Pieces that make URLs awkward: dot segments plain and escaped, separators,
  // user-info and port markers, escapes of every kind.
  const std::vector<std::string> schemes = {
      "http:", "https:", "HTTPS:", "mailto:", "tel:", "file:", "foo:", "x-y.z+:", "javascript:"};
  // The configured host is among the pieces so that some random URLs can come close to the HTTP
  // scope instead of all failing on the host.
  const std::vector<std::string> pieces = {
      "//",  "/",  "\\", ".",     "..",  "%2e", "%2E", "%3b",    "%3B", ";",
      "@",   ":",  "?",  "#",     "a",   "B",   "h",   "ingest", "api", "subscribe",
      "443", "80", "0",  "[::1]", "%41", "%25", "%",   "%zz",    "x",   "*",
      "{",   "~",  "-",  "_",     "=",   "&",   "%2f", "%5c",    "%00", host()};
  // A fixed seed makes a failing run repeatable with the same standard library; changing the order
  // or number of pieces changes the URLs it yields.
  constexpr std::uint32_t kSeed = 20261215;
  constexpr int kInputs = 50'000;
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<std::size_t> scheme_of(0, schemes.size() - 1);
  std::uniform_int_distribution<std::size_t> piece_of(0, pieces.size() - 1);
  // Both bounds are inclusive, so a URL may be a bare scheme such as "tel:" or carry up to twelve
  // pieces.
  std::uniform_int_distribution<int> length_of(0, 12);
  int parsed = 0;
  // Stops after the first URL that breaks a check, so a single defect does not flood the log with
  // thousands of failures.
  for (int i = 0; i < kInputs && !::testing::Test::HasFailure(); ++i) {
    std::string url = schemes[scheme_of(random)];
    for (int n = length_of(random); n > 0; --n) url += pieces[piece_of(random)];
    parsed += expect_canonical_form_is_stable(url) ? 1 : 0;
  }
  std::cout << "seed " << kSeed << ": " << kInputs << " URLs, " << parsed << " parsed\n";
  // At least 5,001 of the 50,000 inputs must parse. A run cut short by a failure may miss this
  // too, so look at the earlier message first.
  EXPECT_GT(parsed, kInputs / 10) << "the generator hardly makes URLs that parse";
}

TEST(UrlScope, ParsesIntoOneCanonicalForm) {
  auto url = parse_url("HTTP://User@Host.Example:80/a/b/../c/./d/?q=1#f");
  // ASSERT leaves the test here, since the lines below dereference url. The message, and with it
  // error(), is evaluated only on failure.
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(url->scheme, "http");
  EXPECT_EQ(url->userinfo, "User");
  EXPECT_EQ(url->host, "host.example");
  // Port 80 is the default for http, so it is dropped; 8443 on https below is not a default and
  // stays.
  EXPECT_FALSE(url->port);
  // In /a/b/../c/./d/ the ".." removes b and the "." vanishes, giving /a/c/d/ with its trailing
  // slash.
  EXPECT_EQ(url->path, "/a/c/d/");
  EXPECT_EQ(url->query, "q=1");
  EXPECT_EQ(url->fragment, "f");
  EXPECT_EQ(url->serialize(), "http://User@host.example/a/c/d/?q=1#f");
  EXPECT_EQ(url->serialize_without_fragment(), "http://User@host.example/a/c/d/?q=1");

  auto v6 = parse_url("https://[::1]:8443/x");
  ASSERT_TRUE(v6) << v6.error();
  EXPECT_EQ(v6->host, "[::1]");
  EXPECT_EQ(v6->port, 8443);

  // One above 65535, the largest port number.
  EXPECT_FALSE(parse_url("https://host:65536/"));
  EXPECT_FALSE(parse_url("https://host:-1/"));
  EXPECT_FALSE(parse_url("https://[::1/"));
  // A ".." at the root has nothing to remove and stays at "/". A final ".." leaves a trailing
  // slash, so /a/b/.. becomes /a/ and not /a.
  EXPECT_EQ(parse_url("https://h/..")->path, "/");
  EXPECT_EQ(parse_url("https://h/a/..")->path, "/");
  EXPECT_EQ(parse_url("https://h/a/b/..")->path, "/a/");
}

TEST(UrlScope, GlobStarMatchesAnyRest) {
  EXPECT_TRUE(glob_match("https://*", "https://x/y"));
  EXPECT_TRUE(glob_match("a*", "a"));
  // The first star takes "b" and the second "d"; in the line above, the star matches nothing at
  // all.
  EXPECT_TRUE(glob_match("a*c*e", "abcde"));
  // The slash before the star is literal, so the bare folder name does not match.
  EXPECT_FALSE(glob_match("https://h/ingest/*", "https://h/ingest"));
  EXPECT_FALSE(glob_match("https://h/api/subscribe", "https://h/api/subscribe/"));
  EXPECT_FALSE(glob_match("mailto:*", "mailtox:"));
}

TEST(UrlScope, DenyWinsOverAllow) {
  // The first list allows and the second denies. The blocked host matches both, so its refusal
  // shows that deny prevails, and the upper-case spelling must not slip past the lower-case
  // pattern.
  const config::UrlScope scope{{"https://*"}, {"https://blocked.example/*"}};
  EXPECT_TRUE(check_url_scope(scope, "https://fine.example/x"));
  EXPECT_FALSE(check_url_scope(scope, "https://blocked.example/x"));
  EXPECT_FALSE(check_url_scope(scope, "HTTPS://BLOCKED.EXAMPLE/x"));
}

}  // namespace
}  // namespace qp::shell
