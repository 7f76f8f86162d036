/*
 * Checks how accelerator texts are split into modifier flags and a key, and which texts give no
 * result.
 */
#include "shell/gtk/accelerator.hpp"

#include <gtest/gtest.h>

namespace qp::shell::gtk {
namespace {

TEST(Accelerator, ReadsTheShellsNotation) {
  struct Case {
    std::string text;
    bool control, shift, alt, super;
    std::string key;
  };
  // A single letter comes back in lower case ("Q" gives "q"), while "F4" and "Enter" keep theirs.
  // In "Ctrl++" the first plus separates and the second is the key.
  const std::vector<Case> cases = {
      {"CmdOrCtrl+,", true, false, false, false, ","},
      {"CmdOrCtrl+Q", true, false, false, false, "q"},
      {"CommandOrControl+Shift+S", true, true, false, false, "s"},
      {"Alt+F4", false, false, true, false, "F4"},
      {"Option+Super+Enter", false, false, true, true, "Enter"},
      {"Ctrl++", true, false, false, false, "+"},
      {"x", false, false, false, false, "x"},
  };
  for (const auto& c : cases) {
    const auto a = parse_accelerator(c.text);
    ASSERT_TRUE(a) << c.text;
    EXPECT_EQ(a->control, c.control) << c.text;
    EXPECT_EQ(a->shift, c.shift) << c.text;
    EXPECT_EQ(a->alt, c.alt) << c.text;
    EXPECT_EQ(a->super, c.super) << c.text;
    EXPECT_EQ(a->key, c.key) << c.text;
  }
}

TEST(Accelerator, RefusesUnknownModifiersAndMissingKeys) {
  // A plus at the end with nothing after it leaves no key, unlike "Ctrl++" above.
  for (const char* text : {"", "Ctrl+", "Hyper+Q", "Ctrl+Shift+"}) {
    EXPECT_FALSE(parse_accelerator(text)) << text;
  }
}

}  // namespace
}  // namespace qp::shell::gtk
