/*
 * Copies text out of string and error objects, treating empty text as no text.
 */
#include "network/platform_text.hpp"

#include "platform/system_text.hpp"

namespace qp::network {

std::optional<std::string> ns_string_value(platform::Retained<platform::StringObject> string) {
  if (!string) return std::nullopt;
  std::string text = platform::text_of_bytes(string->utf8());
  // Released only once text holds its own copy.
  string.reset();
  if (text.empty()) return std::nullopt;
  return text;
}

std::string ns_error_text(const platform::ErrorObject* error) {
  if (error == nullptr) return "unknown error";
  // "busy" with code 16 gives "busy (16)"; without a description it is " (16)".
  std::string description = ns_string_value(error->localized_description()).value_or("");
  return description + " (" + std::to_string(error->code()) + ")";
}

}  // namespace qp::network
