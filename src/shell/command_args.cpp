/*
 * Turns the JSON payload of a command call into typed C++ values, or into an error text naming the
 * key, the command and the reason. Most readers share one path: value_at finds the key, the reader
 * checks the JSON type, and the helpers word any refusal. The CallArgs methods at the end take a
 * path of their own, from object through present, and treat null as absent. Results that are
 * pointers lead into the call's own payload, so the call must outlive them.
 */
#include "shell/command_args.hpp"

#include <utility>

namespace qp::shell {

namespace {

// How a JSON value is named in a type complaint.
std::string describe(const nlohmann::json& value) {
  // Scalars are quoted with their value, containers only by kind, so a large array or object never
  // lands in an error text. A string is dumped as JSON and so comes out quoted and escaped.
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string:
      return "string " + value.dump();
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "bytes";
  }
}

// For a value of the wrong JSON kind: 1.5 read as u8 gives "invalid type: floating point `1.5`,
// expected u8".
std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

// For a value of the right kind but out of range: 300 read as u8 gives "invalid value: integer
// `300`, expected u8".
std::string invalid_value(const nlohmann::json& value, std::string_view expected) {
  return "invalid value: " + describe(value) + ", expected " + std::string(expected);
}

// The value under `key` of an object payload.
ArgRead<const nlohmann::json*> value_at(const CommandCall& call, std::string_view command,
                                        std::string_view key) {
  // Null here means the variant holds raw bytes, which have no keys to look up.
  const auto* json = std::get_if<nlohmann::json>(&call.payload);
  if (json == nullptr) {
    return std::unexpected(argument_error_text(command, key, raw_payload_reason(command, key)));
  }
  if (!json->is_object()) {
    return std::unexpected(
        argument_error_text(command, key, invalid_type(*json, "a map of arguments")));
  }
  const auto it = json->find(key);
  if (it == json->end()) {
    return std::unexpected(argument_error_text(command, key, missing_key_reason(command, key)));
  }
  // A key holding null counts as found, so the typed reader then complains of an invalid type, not
  // of a missing key. The pointer stays valid only while the payload is neither changed nor
  // destroyed.
  return &*it;
}

// An integer value that T holds.
template <class T>
ArgRead<T> integer_in_range(const nlohmann::json& value, std::string_view command,
                            std::string_view key, std::string_view expected) {
  // Signed or unsigned; never a float.
  if (!value.is_number_integer()) {
    return std::unexpected(argument_error_text(command, key, invalid_type(value, expected)));
  }
  // The library stores signed and unsigned integers apart, so the value is read in its stored form
  // before the range check. Read as signed, 2^64 - 1 would turn into -1 and be refused as a u64.
  // std::in_range compares across signedness, so -1 does not pass as a large unsigned number.
  const bool is_unsigned = value.is_number_unsigned();
  const bool fits = is_unsigned ? std::in_range<T>(value.get<std::uint64_t>())
                                : std::in_range<T>(value.get<std::int64_t>());
  if (!fits) {
    return std::unexpected(argument_error_text(command, key, invalid_value(value, expected)));
  }
  // The cast cannot lose anything, since the range was checked just above.
  return is_unsigned ? static_cast<T>(value.get<std::uint64_t>())
                     : static_cast<T>(value.get<std::int64_t>());
}

}  // namespace

std::string argument_error_text(std::string_view command, std::string_view key,
                                std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string raw_payload_reason(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " expected a value for key " + std::string(key) +
         " but the call carried raw bytes";
}

std::string missing_key_text(std::string_view command, std::string_view key) {
  return argument_error_text(command, key, missing_key_reason(command, key));
}

std::string wrong_kind_text(std::string_view command, std::string_view key,
                            std::string_view expected) {
  return argument_error_text(command, key, "expected " + std::string(expected));
}

AppHandle arg_app_handle(const CommandCall& call) {
  return call.webview ? call.webview->app : nullptr;
}

ArgRead<std::shared_ptr<Window>> caller_window(const CommandCall& call) {
  // The pointers are tested before the labels are read through them. A webview whose label differs
  // from its window's label is refused even if that window exists.
  const auto& webview = call.webview;
  if (!webview || !webview->app || webview->label != webview->window_label) {
    return std::unexpected(std::string(kNotWebviewWindowText));
  }
  auto window = webview->app->find_window(webview->window_label);
  // The window may be gone by the time its call is handled; the caller then gets the same text as
  // for a wrong webview.
  if (!window) return std::unexpected(std::string(kNotWebviewWindowText));
  return window;
}

ArgRead<bool> arg_bool(const CommandCall& call, std::string_view command, std::string_view key) {
  auto value = value_at(call, command, key);
  if (!value) return std::unexpected(std::move(value.error()));
  if (!(*value)->is_boolean()) {
    return std::unexpected(argument_error_text(command, key, invalid_type(**value, "a boolean")));
  }
  return (*value)->get<bool>();
}

ArgRead<std::uint8_t> arg_u8(const CommandCall& call, std::string_view command,
                             std::string_view key) {
  auto value = value_at(call, command, key);
  if (!value) return std::unexpected(std::move(value.error()));
  return integer_in_range<std::uint8_t>(**value, command, key, "u8");
}

ArgRead<double> arg_f64(const CommandCall& call, std::string_view command, std::string_view key) {
  auto value = value_at(call, command, key);
  if (!value) return std::unexpected(std::move(value.error()));
  // Integers pass too and are converted, so 3 reads as 3.0; beyond 2^53 an integer may be rounded
  // to the nearest double.
  if (!(*value)->is_number()) {
    return std::unexpected(argument_error_text(command, key, invalid_type(**value, "f64")));
  }
  return (*value)->get<double>();
}

ArgRead<std::int32_t> arg_i32(const CommandCall& call, std::string_view command,
                              std::string_view key) {
  auto value = value_at(call, command, key);
  if (!value) return std::unexpected(std::move(value.error()));
  return integer_in_range<std::int32_t>(**value, command, key, "i32");
}

ArgRead<std::uint64_t> arg_u64(const CommandCall& call, std::string_view command,
                               std::string_view key) {
  auto value = value_at(call, command, key);
  if (!value) return std::unexpected(std::move(value.error()));
  return integer_in_range<std::uint64_t>(**value, command, key, "u64");
}

ArgRead<std::string> arg_string(const CommandCall& call, std::string_view command,
                                std::string_view key) {
  auto value = value_at(call, command, key);
  if (!value) return std::unexpected(std::move(value.error()));
  if (!(*value)->is_string()) {
    return std::unexpected(argument_error_text(command, key, invalid_type(**value, "a string")));
  }
  return (*value)->get<std::string>();
}

ArgRead<std::optional<std::string>> arg_optional_string(const CommandCall& call,
                                                        std::string_view command,
                                                        std::string_view key) {
  // Does not go through value_at, because a missing key or a payload that is not an object is an
  // ordinary "none" here and not an error.
  const auto* json = std::get_if<nlohmann::json>(&call.payload);
  if (json == nullptr) {
    return std::unexpected(argument_error_text(command, key, raw_payload_reason(command, key)));
  }
  if (!json->is_object()) return std::optional<std::string>();
  const auto it = json->find(key);
  if (it == json->end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) {
    return std::unexpected(
        argument_error_text(command, key, invalid_type(*it, "a string or null")));
  }
  return std::optional<std::string>(it->get<std::string>());
}

// The result is a position in `variants`, so a caller that maps it to an enum depends on the order
// of that list. If an entry occurs twice, the first one answers.
ArgRead<std::size_t> arg_variant(const CommandCall& call, std::string_view command,
                                 std::string_view key, std::span<const std::string_view> variants) {
  // Builds the list for the error texts, and runs only when one is needed. The last entry is
  // joined with "or", the earlier ones with commas: a, b, c gives "`a`, `b` or `c`", and a single
  // entry stands alone.
  const auto expected = [variants] {
    std::string text;
    for (std::size_t i = 0; i < variants.size(); ++i) {
      if (i > 0) text += i + 1 == variants.size() ? " or " : ", ";
      text += "`" + std::string(variants[i]) + "`";
    }
    return text;
  };
  auto value = value_at(call, command, key);
  if (!value) return std::unexpected(std::move(value.error()));
  if (!(*value)->is_string()) {
    return std::unexpected(
        argument_error_text(command, key, invalid_type(**value, "one of " + expected())));
  }
  // A reference into the payload, so comparing does not copy the string; the type check above is
  // what keeps get_ref from throwing.
  const auto& text = (*value)->get_ref<const std::string&>();
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (text == variants[i]) return i;
  }
  return std::unexpected(
      argument_error_text(command, key, "unknown variant `" + text + "`, expected " + expected()));
}

// Raw bytes and JSON that is not an object get the same text, which names no key because none has
// been looked up yet.
ArgRead<const nlohmann::json*> CallArgs::object() const {
  const auto* json = std::get_if<nlohmann::json>(&call_.payload);
  if (json == nullptr || !json->is_object()) {
    return std::unexpected("invalid args for command " + command() + ": expected a JSON object");
  }
  return json;
}

// Null and a missing key end in the same missing-key text, unlike in value_at, where null is
// passed on to the reader.
ArgRead<const nlohmann::json*> CallArgs::present(std::string_view key) const {
  auto args = object();
  if (!args) return args;
  const auto it = (*args)->find(key);
  if (it == (*args)->end() || it->is_null()) {
    return std::unexpected(missing_key_text(command(), key));
  }
  return &*it;
}

ArgRead<std::string> CallArgs::present_text(std::string_view key) const {
  auto value = present(key);
  if (!value) return std::unexpected(std::move(value.error()));
  if (!(*value)->is_string()) return std::unexpected(wrong_kind_text(command(), key, "a string"));
  return (*value)->get<std::string>();
}

ArgRead<std::uint64_t> CallArgs::resource_id(std::string_view key) const {
  auto value = present(key);
  if (!value) return std::unexpected(std::move(value.error()));
  // Tests how the number is stored, not just its sign. Parsed JSON text keeps non-negative
  // integers as unsigned, but a payload built in code from a signed int is refused here even when
  // positive, while arg_u64 accepts it.
  if (!(*value)->is_number_unsigned()) {
    return std::unexpected(wrong_kind_text(command(), key, "a resource id"));
  }
  return (*value)->get<std::uint64_t>();
}

}  // namespace qp::shell
