#include "network/platform_text.hpp"

#include "commands/run_program.hpp"

namespace qp::network {

std::string text_of_bytes(std::string_view bytes) {
  std::string text = decode_utf8_lossy(bytes);
  if (text == bytes) return text;  // nothing was replaced: it was UTF-8
  text.clear();
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

std::optional<std::string> ns_string_value(platform::Retained<platform::StringObject> string) {
  if (!string) return std::nullopt;
  std::string text = text_of_bytes(string->utf8());
  string.reset();
  if (text.empty()) return std::nullopt;
  return text;
}

std::string ns_error_text(const platform::ErrorObject* error) {
  if (error == nullptr) return "unknown error";
  std::string description = ns_string_value(error->localized_description()).value_or("");
  return description + " (" + std::to_string(error->code()) + ")";
}

}  // namespace qp::network
