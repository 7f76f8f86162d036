// The brightness level the commands report for a display's fraction.
#include "commands/brightness.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qp {
namespace {

// Checks brightness_level against a table: a fraction is scaled to whole levels from 0 to 100, and
// anything beyond either end is held at that end.
TEST(BrightnessLevel, RoundsHalvesAwayFromZeroAndClamps) {
  struct Case {
    float fraction;
    int level;
  };
  // 0.125 and 0.375 are exact in binary, so 12.5 and 37.5 are true halves and must become 13 and
  // 38. NaN has no nearer end and must give 0.
  const Case cases[] = {{0.125f, 13},
                        {0.375f, 38},
                        {0.5049f, 50},
                        {1.2f, 100},
                        {-0.1f, 0},
                        {0.0f, 0},
                        {1.0f, 100},
                        {0.994f, 99},
                        {0.995f, 100},
                        {std::numeric_limits<float>::quiet_NaN(), 0},
                        {std::numeric_limits<float>::infinity(), 100},
                        {-std::numeric_limits<float>::infinity(), 0}};
  for (const auto& c : cases) EXPECT_EQ(brightness_level(c.fraction), c.level) << c.fraction;
}

}  // namespace
}  // namespace qp
