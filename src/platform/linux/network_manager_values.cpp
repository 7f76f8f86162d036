/*
 * Words the failure for a D-Bus value whose type is not the one asked for. check_type compares the
 * types and, on a mismatch, has type_mismatch build a message that gives both in words, followed
 * by the type string where the table knows it.
 */
#include "platform/linux/network_manager_values.hpp"

#include <utility>

namespace qp::platform::network_manager {
namespace {

// A reply of one value, "(ao)", is spoken of as that value.
std::string single_type(const std::string& type) {
  // "(ao)" becomes "ao", but "(uu)" stays whole: the scan ends after the first "u" with another
  // left over, so the tuple holds more than one value. "()" is too short to hold any.
  if (type.size() < 3 || type.front() != '(' || type.back() != ')') return type;
  const std::string inner = type.substr(1, type.size() - 2);
  const gchar* end = nullptr;
  if (!g_variant_type_string_scan(inner.c_str(), nullptr, &end) || *end != '\0') return type;
  return inner;
}

std::string described(const std::string& full_type) {
  static constexpr std::pair<const char*, const char*> kNames[] = {
      {"b", "a boolean"},
      {"y", "a byte"},
      {"u", "a uint32"},
      {"i", "an int32"},
      {"x", "an int64"},
      {"t", "a uint64"},
      {"s", "a string"},
      {"o", "an object path"},
      {"ay", "a byte string"},
      {"as", "a list of strings"},
      {"ao", "a list of object paths"},
      {"a{sv}", "a dictionary"},
      {"a{sa{sv}}", "a dictionary of settings"},
      {"(uu)", "a pair of uint32s"},
  };
  const std::string type = single_type(full_type);
  for (const auto& [name, words] : kNames) {
    if (type == name) return std::string(words) + " (" + type + ")";
  }
  // A type the table lacks is shown with its outer parentheses, exactly as it came.
  return "a value of type " + full_type;
}

}  // namespace

BusFailure type_mismatch(GVariant* value, const GVariantType* expected, std::string_view what) {
  const std::string actual = g_variant_get_type_string(value);
  // A GVariantType is not zero-terminated, so its text is copied out before use.
  const glib::GPtr<gchar> wanted(g_variant_type_dup_string(expected));
  return BusFailure{.message = "NetworkManager: " + std::string(what) + " is " + described(actual) +
                               ", not " + described(wanted.get()),
                    .malformed = true};
}

std::expected<void, BusFailure> check_type(GVariant* value, const GVariantType* type,
                                           std::string_view what) {
  if (g_variant_is_of_type(value, type)) return {};
  return std::unexpected(type_mismatch(value, type, what));
}

}  // namespace qp::platform::network_manager
