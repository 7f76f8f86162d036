// Reading the JSON arguments of a facility command, with the shell's texts
// for arguments that are missing or of the wrong kind.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/command_call.hpp"

namespace qp::shell::facilities {

using ArgResult = std::expected<const nlohmann::json*, std::string>;

// The call's arguments object.
inline std::expected<const nlohmann::json*, std::string> args_object(const CommandCall& call) {
  // Null when the payload holds something other than JSON; that is refused with the same text as
  // JSON that is not an object.
  const auto* json = std::get_if<nlohmann::json>(&call.payload);
  if (json == nullptr || !json->is_object()) {
    return std::unexpected(std::string("invalid args for command ") + call.name +
                           ": expected a JSON object");
  }
  return json;
}

// For the command "open" and the key "path" this reads: invalid args `path` for command `open`:
// command open missing required key path.
inline std::string missing_key_text(std::string_view command, std::string_view key) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: command " + std::string(command) + " missing required key " + std::string(key);
}

inline std::string wrong_kind_text(std::string_view command, std::string_view key,
                                   std::string_view expected) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: expected " + std::string(expected);
}

// The value under `key`, which must be present (null counts as absent).
inline ArgResult arg(const CommandCall& call, std::string_view key) {
  auto object = args_object(call);
  if (!object) return std::unexpected(object.error());
  const auto it = (*object)->find(key);
  // The end test has to come first, since an end iterator must not be dereferenced.
  if (it == (*object)->end() || it->is_null()) {
    return std::unexpected(missing_key_text(call.name, key));
  }
  // Points into the call's own payload, so it is valid only while the call lives and its payload
  // is unchanged.
  return &*it;
}

// Returns a copy, which may outlive the call, unlike the pointer from arg(). An empty string is
// accepted; numbers are not converted.
inline std::expected<std::string, std::string> string_arg(const CommandCall& call,
                                                          std::string_view key) {
  auto value = arg(call, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return std::unexpected(wrong_kind_text(call.name, key, "a string"));
  return (*value)->get<std::string>();
}

inline std::expected<std::uint64_t, std::string> id_arg(const CommandCall& call,
                                                        std::string_view key) {
  auto value = arg(call, key);
  if (!value) return std::unexpected(value.error());
  // The JSON parser stores non-negative integers as unsigned, so a parsed 7 passes while -1, 7.0
  // and "7" are refused. A value built in C++ from a signed int is refused as well.
  if (!(*value)->is_number_unsigned()) {
    return std::unexpected(wrong_kind_text(call.name, key, "a resource id"));
  }
  return (*value)->get<std::uint64_t>();
}

}  // namespace qp::shell::facilities
