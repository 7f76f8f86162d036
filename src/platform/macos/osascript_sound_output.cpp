/*
 * Each reading or change becomes one AppleScript statement that run_statement passes to osascript.
 * The two readings then go through a strict parser, while the two changes ignore the output and
 * report only whether the run succeeded. A failed run's error is passed on as it came, and text
 * that does not parse becomes a parse error naming its origin.
 */
#include "platform/macos/osascript_sound_output.hpp"

#include <charconv>

#include "platform/run_program.hpp"

namespace qp {

namespace {

std::expected<std::string, CommandError> run_statement(const platform::ProgramPaths& programs,
                                                       std::string statement) {
  // With -e osascript takes the next argument as the script itself, not as a file name.
  return run_program(programs.osascript, {"-e", std::move(statement)});
}

}  // namespace

std::expected<std::int32_t, CommandError> parse_volume_output(const std::string& output) {
  std::string_view digits = output;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // Also refuses a second sign: "+-5" leaves "-5", which from_chars alone would accept.
  const bool all_digits =
      !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  std::int64_t magnitude = 0;
  bool in_range = false;
  if (all_digits) {
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // The negative range reaches one further: "-2147483648" passes, "2147483648" does not. Digits
    // too many for 64 bits fail through ec.
    in_range = ec == std::errc() && end == digits.data() + digits.size() &&
               magnitude <= (negative ? 2147483648LL : 2147483647LL);
  }
  if (!in_range) return std::unexpected(parse_error(std::string(kVolumeOrigin), output));
  // Negated while still 64 bits wide, since 2147483648 does not fit the result type before its
  // sign is applied.
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// The match is exact, so "True" or a trailing newline is a parse error.
std::expected<bool, CommandError> parse_muted_output(const std::string& output) {
  if (output == "true") return true;
  if (output == "false") return false;
  return std::unexpected(parse_error(std::string(kMutedOrigin), output));
}

std::expected<std::int32_t, CommandError> OsascriptSoundOutput::output_volume() {
  auto output = run_statement(programs_, "output volume of (get volume settings)");
  if (!output) return std::unexpected(std::move(output.error()));
  return parse_volume_output(*output);
}

std::expected<bool, CommandError> OsascriptSoundOutput::output_muted() {
  auto output = run_statement(programs_, "output muted of (get volume settings)");
  if (!output) return std::unexpected(std::move(output.error()));
  return parse_muted_output(*output);
}

std::expected<void, CommandError> OsascriptSoundOutput::set_output_volume(std::uint8_t level) {
  auto output = run_statement(programs_, "set volume output volume " + std::to_string(level));
  if (!output) return std::unexpected(std::move(output.error()));
  return {};
}

std::expected<void, CommandError> OsascriptSoundOutput::set_output_muted(bool muted) {
  auto output = run_statement(programs_,
                              std::string("set volume output muted ") + (muted ? "true" : "false"));
  if (!output) return std::unexpected(std::move(output.error()));
  return {};
}

}  // namespace qp
