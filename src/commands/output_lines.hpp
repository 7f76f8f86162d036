// The lines of an external program's output, taken one at a time.
#pragma once

#include <optional>
#include <string_view>

namespace qp {

// Lines end at a line feed, a carriage return before it is dropped, and a
// final line feed starts no empty line (so an empty output has no lines).
class OutputLines {
 public:
  explicit OutputLines(std::string_view output) : rest_(output) {}

  // The next line, or nothing at the end.
  std::optional<std::string_view> next() {
    if (done_) return std::nullopt;
    std::string_view line;
    if (const auto end = rest_.find('\n'); end != std::string_view::npos) {
      line = rest_.substr(0, end);
      rest_.remove_prefix(end + 1);
    } else {
      done_ = true;
      if (rest_.empty()) return std::nullopt;
      line = rest_;
      rest_ = {};
    }
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

}  // namespace qp
