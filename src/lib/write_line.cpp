/*
 * Joins line and newline first, so one fwrite carries both.
 */
#include "lib/write_line.hpp"

#include <cstdio>

namespace qp {

void write_line(const std::string& line) {
  const std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace qp
