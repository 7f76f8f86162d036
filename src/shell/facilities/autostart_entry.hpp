// The Linux stand-in of the per-user launch agent: an XDG autostart entry
// ("<config home>/autostart/quibblepad.desktop") that starts the running
// executable at login, with no extra arguments.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qp::shell::facilities {

inline constexpr std::string_view kAutostartFileName = "quibblepad.desktop";

// One argument of an Exec line: quoted, with '"', '`', '$' and '\' escaped
// inside the quotes and '%' doubled, then written as a desktop-entry string
// (so '\' becomes "\\", newline "\n", tab "\t", carriage return "\r").
// Fails on text that is not UTF-8 or holds other control characters.
std::expected<std::string, std::string> exec_argument(std::string_view argument);

// The program an Exec value (as the file holds it) starts: the first argument,
// with the string escapes and the quoting undone, "%%" read as '%'. Nothing
// for an empty value or an unclosed quote.
std::optional<std::string> exec_program(std::string_view exec_value);

// What an entry's [Desktop Entry] group says about starting at login.
struct AutostartEntryFacts {
  std::optional<std::string> program;  // from its Exec key
  bool switched_off = false;           // Hidden=true or X-GNOME-Autostart-enabled=false
};
AutostartEntryFacts read_autostart_entry(std::string_view contents);

// The whole entry for `executable`.
std::expected<std::string, std::string> autostart_entry(const std::filesystem::path& executable);

// The running executable (absolute, symbolic links resolved).
std::expected<std::filesystem::path, std::string> running_executable();

}  // namespace qp::shell::facilities
