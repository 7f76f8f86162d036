/*
 * Joins line and newline into one buffer, writes it to stderr and flushes.
 */
#include "shell/write_line.hpp"

#include <cstdio>

namespace qp::shell {

void write_line(const std::string& line) {
  const std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace qp::shell
