/*
 * Turns a CommandError into its kind name, its display text and the JSON object made of both. The
 * name and the text each come from visiting the variant with a function object that has one
 * overload per alternative and no catch-all, so a new alternative does not compile until both
 * objects handle it.
 */
#include "errors/command_error.hpp"

#include <cstring>

namespace qp {

namespace {

// The views refer to string literals, so a kind name stays valid after the error is gone.
struct KindName {
  std::string_view operator()(const command_errors::Command&) const { return "command"; }
  std::string_view operator()(const command_errors::Spawn&) const { return "spawn"; }
  std::string_view operator()(const command_errors::Parse&) const { return "parse"; }
  std::string_view operator()(const command_errors::Unsupported&) const { return "unsupported"; }
  std::string_view operator()(const command_errors::Platform&) const { return "platform"; }
  std::string_view operator()(const command_errors::Join&) const { return "join"; }
};

std::string backquoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '`';
  out += text;
  out += '`';
  return out;
}

// Exit code 1 and stderr "bad" from the command line "tool -x" read "`tool -x` exited with status
// 1: bad". An empty stderr leaves the text ending in the colon and a space.
struct DisplayText {
  std::string operator()(const command_errors::Command& e) const {
    return backquoted(e.command_line) + " exited with status " + std::to_string(e.exit_code) +
           ": " + e.stderr;
  }
  std::string operator()(const command_errors::Spawn& e) const {
    return "failed to spawn " + backquoted(e.program) + ": " + e.os_error.description +
           " (os error " + std::to_string(e.os_error.code) + ")";
  }
  std::string operator()(const command_errors::Parse& e) const {
    return "could not parse output of " + backquoted(e.origin) + ": " + e.output;
  }
  std::string operator()(const command_errors::Unsupported& e) const {
    // The feature is a view, which has to become a string before text can be appended with +.
    return std::string(e.feature) + " is not available on this build of Quibblepad";
  }
  std::string operator()(const command_errors::Platform& e) const { return e.message; }
  std::string operator()(const command_errors::Join& e) const { return e.message; }
};

}  // namespace

OsError os_error_from_code(int code) {
  // strerror_r in its GNU form may return a static text instead of filling the buffer.
  char buffer[256] = {};
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  // This form returns the text's address, so the returned pointer is used and not the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
#else
  // This form returns a status, and the buffer is used only when that is 0.
  const char* text = strerror_r(code, buffer, sizeof buffer) == 0 ? buffer : "Unknown error";
#endif
  // Copies the text while the local buffer still exists.
  return OsError{code, text != nullptr ? std::string(text) : std::string()};
}

std::string_view command_error_kind(const CommandError& error) {
  return std::visit(KindName{}, error);
}

std::string fmt_command_error(const CommandError& error) {
  return std::visit(DisplayText{}, error);
}

nlohmann::ordered_json command_error_to_json(const CommandError& error) {
  // The ordered object keeps insertion order, so "kind" has to be set before "message".
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["kind"] = std::string(command_error_kind(error));
  object["message"] = fmt_command_error(error);
  return object;
}

}  // namespace qp
