// Text out of the bytes a system hands over (names, paths, program output),
// which need not be UTF-8; answers are written as JSON, which must be.
#pragma once

#include <string>
#include <string_view>

namespace qp::platform {

// UTF-8 with each maximal invalid subpart replaced by U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// The one reading of bytes a system hands over as a name: UTF-8 as it is;
// anything else read as Latin-1, one character per byte, so that no name
// fails a command or loses a byte, and the same bytes always give the same text.
std::string text_of_bytes(std::string_view bytes);

}  // namespace qp::platform
