// The one record with which a native command fails, its display text and the
// JSON object {"kind", "message"} that a failed call is rejected with.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace qp {

// An operating-system error: its numeric code and the system's description.
struct OsError {
  int code = 0;
  std::string description;
  friend bool operator==(const OsError&, const OsError&) = default;
};

// The error of `code` with the system's description of it (strerror).
OsError os_error_from_code(int code);

namespace command_errors {

// An external program ran but did not end with exit status 0.
struct Command {
  std::string command_line;    // program, then the arguments joined by single spaces
  std::int32_t exit_code = 0;  // 1..255, or -1 when a signal ended it
  std::string stderr;          // decoded and trimmed standard error
  friend bool operator==(const Command&, const Command&) = default;
};

// An external program failed to start.
struct Spawn {
  std::string program;
  OsError os_error;
  friend bool operator==(const Spawn&, const Spawn&) = default;
};

// Output (or a value read from the system) had a form the caller cannot read.
struct Parse {
  std::string origin;  // a fixed text naming what was read
  std::string output;
  friend bool operator==(const Parse&, const Parse&) = default;
};

// A framework class that a feature needs does not exist on this system.
struct Unsupported {
  std::string_view feature;  // a constant text such as "running apps"
  friend bool operator==(const Unsupported&, const Unsupported&) = default;
};

// Any other failure of a system interface, with its whole message.
struct Platform {
  std::string message;
  friend bool operator==(const Platform&, const Platform&) = default;
};

// Joining a Wi-Fi network failed, with its whole message.
struct Join {
  std::string message;
  friend bool operator==(const Join&, const Join&) = default;
};

}  // namespace command_errors

// The six kinds, in their fixed order.
using CommandError =
    std::variant<command_errors::Command, command_errors::Spawn, command_errors::Parse,
                 command_errors::Unsupported, command_errors::Platform, command_errors::Join>;

// Short forms for the kinds that bodies raise.
inline CommandError parse_error(std::string origin, std::string output) {
  return command_errors::Parse{std::move(origin), std::move(output)};
}
inline CommandError unsupported_error(std::string_view feature) {
  return command_errors::Unsupported{feature};
}
inline CommandError platform_error(std::string message) {
  return command_errors::Platform{std::move(message)};
}
inline CommandError join_error(std::string message) {
  return command_errors::Join{std::move(message)};
}

// "command", "spawn", "parse", "unsupported", "platform" or "join".
std::string_view command_error_kind(const CommandError& error);

// The one-line display text of the error.
std::string fmt_command_error(const CommandError& error);

// {"kind": <kind name>, "message": <display text>}, in that order.
nlohmann::ordered_json command_error_to_json(const CommandError& error);

}  // namespace qp
