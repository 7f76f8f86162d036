// The readers of a command's arguments: each reads one key of the call's JSON
// payload and, when it cannot, fails with the shell's argument-error text,
// which names the key, the command and the reason. CallArgs reads them under
// the call's own name, for the program's commands and the facilities alike.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/app.hpp"
#include "shell/command_call.hpp"
#include "shell/window.hpp"

namespace qp::shell {

template <class T>
using ArgRead = std::expected<T, std::string>;

// "invalid args `<key>` for command `<command>`: <reason>"
std::string argument_error_text(std::string_view command, std::string_view key,
                                std::string_view reason);

// The reasons the readers give.
std::string missing_key_reason(std::string_view command, std::string_view key);
std::string raw_payload_reason(std::string_view command, std::string_view key);

// The whole texts of a missing key and, in the facilities' words, of a value
// of the wrong kind ("... `<key>` for command `<command>`: expected <what>").
std::string missing_key_text(std::string_view command, std::string_view key);
std::string wrong_kind_text(std::string_view command, std::string_view key,
                            std::string_view expected);

// The text for a caller whose webview is not a webview window.
inline constexpr std::string_view kNotWebviewWindowText =
    "the calling webview is not a webview window";

// The application handle of the call (nullptr only for a call made without one).
AppHandle arg_app_handle(const CommandCall& call);

// The window of the calling webview: the one whose label the webview bears.
ArgRead<std::shared_ptr<Window>> caller_window(const CommandCall& call);

// A JSON boolean.
ArgRead<bool> arg_bool(const CommandCall& call, std::string_view command, std::string_view key);
// A JSON integer from 0 to 255 (no fraction or exponent, no sign).
ArgRead<std::uint8_t> arg_u8(const CommandCall& call, std::string_view command,
                             std::string_view key);
// Any JSON number.
ArgRead<double> arg_f64(const CommandCall& call, std::string_view command, std::string_view key);
// A JSON integer within the signed 32-bit range.
ArgRead<std::int32_t> arg_i32(const CommandCall& call, std::string_view command,
                              std::string_view key);
// A JSON integer from 0 to 2^64 - 1.
ArgRead<std::uint64_t> arg_u64(const CommandCall& call, std::string_view command,
                               std::string_view key);
// A JSON string.
ArgRead<std::string> arg_string(const CommandCall& call, std::string_view command,
                                std::string_view key);
// A JSON string, or none for null, a missing key or a payload that is not an
// object (raw bytes are still refused).
ArgRead<std::optional<std::string>> arg_optional_string(const CommandCall& call,
                                                        std::string_view command,
                                                        std::string_view key);
// A JSON string equal to one of `variants` (exactly, case-sensitively): its index.
ArgRead<std::size_t> arg_variant(const CommandCall& call, std::string_view command,
                                 std::string_view key, std::span<const std::string_view> variants);

// The arguments of one call, read under the call's name.
class CallArgs {
 public:
  explicit CallArgs(const CommandCall& call) : call_(call) {}

  const std::string& command() const { return call_.name; }
  AppHandle app() const { return arg_app_handle(call_); }
  ArgRead<std::shared_ptr<Window>> caller_window() const { return shell::caller_window(call_); }

  // The program's commands: as the arg_* readers above.
  ArgRead<bool> boolean(std::string_view key) const { return arg_bool(call_, command(), key); }
  ArgRead<std::uint8_t> u8(std::string_view key) const { return arg_u8(call_, command(), key); }
  ArgRead<double> f64(std::string_view key) const { return arg_f64(call_, command(), key); }
  ArgRead<std::int32_t> i32(std::string_view key) const { return arg_i32(call_, command(), key); }
  ArgRead<std::uint64_t> u64(std::string_view key) const { return arg_u64(call_, command(), key); }
  ArgRead<std::string> text(std::string_view key) const {
    return arg_string(call_, command(), key);
  }
  ArgRead<std::optional<std::string>> optional_text(std::string_view key) const {
    return arg_optional_string(call_, command(), key);
  }
  ArgRead<std::size_t> one_of(std::string_view key,
                              std::span<const std::string_view> variants) const {
    return arg_variant(call_, command(), key, variants);
  }

  // The facilities' commands, where null counts as absent and a value of the
  // wrong kind is named only by what was expected.
  ArgRead<const nlohmann::json*> object() const;
  ArgRead<const nlohmann::json*> present(std::string_view key) const;
  ArgRead<std::string> present_text(std::string_view key) const;
  // A resource id: a JSON integer from 0 to 2^64 - 1.
  ArgRead<std::uint64_t> resource_id(std::string_view key) const;

 private:
  const CommandCall& call_;
};

}  // namespace qp::shell
