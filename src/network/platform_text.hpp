// Text out of Foundation objects: string objects and error objects.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform_objects.hpp"

namespace qp::network {

// The string's text (by platform::text_of_bytes); nothing for no object or an empty
// string. Takes over the reference and releases it.
std::optional<std::string> ns_string_value(platform::Retained<platform::StringObject> string);

// "<description> (<code>)", or "unknown error" for no error object. An error
// without a description gives a text that starts with the blank.
std::string ns_error_text(const platform::ErrorObject* error);

}  // namespace qp::network
