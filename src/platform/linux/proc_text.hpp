// Reading the text files of a /proc file system, line by line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qp::platform::linux_stand_in {

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> read_text_file(const std::string& path);

// Takes the first line off `text` and returns it without its '\n'; the last
// line needs no '\n'.
std::string_view take_line(std::string_view& text);

}  // namespace qp::platform::linux_stand_in
