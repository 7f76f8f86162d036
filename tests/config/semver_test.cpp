/*
 * Checks the version parser from both sides: accepted texts must give the expected fields and
 * print back unchanged, and malformed ones must give no value.
 */
#include "config/semver.hpp"

#include <gtest/gtest.h>

namespace {

using qp::config::parse_semver;
using qp::config::SemVer;

TEST(ParseSemver, ReadsTheThreeNumbersAndTheOptionalParts) {
  // The last case is the largest 64-bit number; one more is refused below. In "rc-1+exp" only the
  // first hyphen separates.
  const std::pair<std::string_view, SemVer> cases[] = {
      {"0.3.0", {0, 3, 0, "", ""}},
      {"1.22.333", {1, 22, 333, "", ""}},
      {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
      {"1.0.0+build.007", {1, 0, 0, "", "build.007"}},
      {"1.0.0-rc-1+exp.sha.5114f85", {1, 0, 0, "rc-1", "exp.sha.5114f85"}},
      {"18446744073709551615.0.0", {18446744073709551615u, 0, 0, "", ""}},
  };
  for (const auto& [text, expected] : cases) {
    const auto version = parse_semver(text);
    ASSERT_TRUE(version.has_value()) << text;
    EXPECT_EQ(*version, expected) << text;
    // Printed as the text it was read from.
    EXPECT_EQ(::testing::PrintToString(*version), text);
  }
}

TEST(ParseSemver, RefusesWhatIsNotASemanticVersion) {
  // A leading zero is refused in "0.3.0-01", though the build part "build.007" above may have it.
  for (const std::string_view text :
       {"", "0.3", "0.3.0.1", "v0.3.0", "00.3.0", "0.03.0", "0.3.x", "0..0", "0.3.0-", "0.3.0+",
        "0.3.0-alpha..1", "0.3.0-01", "0.3.0+a_b", " 0.3.0", "0.3.0 ", "-1.0.0",
        "18446744073709551616.0.0", "0.3.0-é"}) {
    EXPECT_FALSE(parse_semver(text).has_value()) << text;
  }
}

}  // namespace
