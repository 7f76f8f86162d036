// Reading the text files of a /proc file system, line by line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qp::platform::linux_stand_in {

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> read_text_file(const std::string& path);

// The whole file `relative` below the open folder `folder` into `into`,
// whose capacity is kept for the next reading; false when the file cannot be
// opened or read. One read usually suffices: the /proc files produce their
// whole text at once, and a short read ends the file.
bool read_text_file_at(int folder, const char* relative, std::string& into);

// Takes the first line off `text` and returns it without its '\n'; the last
// line needs no '\n'.
std::string_view take_line(std::string_view& text);

}  // namespace qp::platform::linux_stand_in
