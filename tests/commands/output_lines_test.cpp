// Cutting a program's output into lines.
#include "commands/output_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> lines_of(std::string_view output) {
  qp::OutputLines lines(output);
  std::vector<std::string> seen;
  while (auto line = lines.next()) seen.emplace_back(*line);
  return seen;
}

TEST(OutputLines, OneAtATime) {
  struct Case {
    std::string_view output;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\r\nb\n\nc\r", {"a", "b", "", "c"}},
      {"", {}},
      {"\n", {""}},
      {"a\n", {"a"}},  // a final line feed starts no empty line
      {"a\n\n", {"a", ""}},
      {"\r\n\r", {"", ""}},
      {"a\r\r\nb", {"a\r", "b"}},  // one carriage return is dropped, not all
  };
  for (const auto& c : cases) EXPECT_EQ(lines_of(c.output), c.lines) << c.output;
}

TEST(OutputLines, StaysAtTheEnd) {
  qp::OutputLines lines("a");
  EXPECT_EQ(lines.next(), "a");
  EXPECT_EQ(lines.next(), std::nullopt);
  EXPECT_EQ(lines.next(), std::nullopt);
}

}  // namespace
