// Text out of Foundation objects: string objects and error objects.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform_objects.hpp"

namespace qp::network {

// The one reading of bytes a system hands over as a name: UTF-8 as it is;
// anything else read as Latin-1, one character per byte, so that no name
// fails a command or loses a byte, and the same bytes always give the same text.
std::string text_of_bytes(std::string_view bytes);

// The string's text (by text_of_bytes); nothing for no object or an empty
// string. Takes over the reference and releases it.
std::optional<std::string> ns_string_value(platform::Retained<platform::StringObject> string);

// "<description> (<code>)", or "unknown error" for no error object. An error
// without a description gives a text that starts with the blank.
std::string ns_error_text(const platform::ErrorObject* error);

}  // namespace qp::network
