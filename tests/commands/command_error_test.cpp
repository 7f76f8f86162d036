// Display texts and the JSON form of every kind of CommandError.
#include "errors/command_error.hpp"

#include <gtest/gtest.h>

namespace qp {
namespace {

// Checks the text, kind and JSON that a CommandError gives. Each row pairs an error with the kind
// and text expected of it, and one loop runs fmt_command_error and command_error_kind over them
// all. The JSON test then shows that command_error_to_json puts those same two results under kind
// and message.
struct DisplayCase {
  CommandError error;
  std::string kind;
  std::string text;
};

TEST(CommandError, DisplayTextAndKindOfEachKind) {
  // An empty detail still leaves the colon and space before it, so status 1 with no message ends
  // in "status 1: ". Platform and join errors show their message as it is, while the other kinds
  // wrap theirs in a sentence.
  const DisplayCase cases[] = {
      {command_errors::Command{"/usr/sbin/networksetup -getairportpower en0", 1, "boom"}, "command",
       "`/usr/sbin/networksetup -getairportpower en0` exited with status 1: boom"},
      {command_errors::Command{"/bin/prog a", 1, ""}, "command",
       "`/bin/prog a` exited with status 1: "},
      {command_errors::Command{"/bin/prog", -1, "killed"}, "command",
       "`/bin/prog` exited with status -1: killed"},
      {command_errors::Spawn{"/usr/bin/osascript", OsError{2, "No such file or directory"}},
       "spawn", "failed to spawn `/usr/bin/osascript`: No such file or directory (os error 2)"},
      {parse_error("osascript output muted", "maybe"), "parse",
       "could not parse output of `osascript output muted`: maybe"},
      {parse_error("osascript output volume", ""), "parse",
       "could not parse output of `osascript output volume`: "},
      {unsupported_error("running apps"), "unsupported",
       "running apps is not available on this build of Quibblepad"},
      {platform_error("hw.memsize unavailable"), "platform", "hw.memsize unavailable"},
      {join_error("Home is out of range"), "join", "Home is out of range"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fmt_command_error(c.error), c.text);
    EXPECT_EQ(command_error_kind(c.error), c.kind) << c.text;
  }
}

TEST(CommandError, JsonHasKindThenMessageAndNothingElse) {
  const auto json = command_error_to_json(parse_error("osascript output muted", "maybe"));
  // The whole text is compared because comparing parsed objects would not notice a changed key
  // order.
  EXPECT_EQ(
      json.dump(),
      R"({"kind":"parse","message":"could not parse output of `osascript output muted`: maybe"})");
  const auto unsupported = command_error_to_json(unsupported_error("running apps"));
  EXPECT_EQ(
      unsupported.dump(),
      R"({"kind":"unsupported","message":"running apps is not available on this build of Quibblepad"})");
}

TEST(CommandError, OsErrorCarriesTheSystemDescription) {
  // Code 2 is ENOENT. The number is kept beside the description because the spawn text prints
  // both, ending in "(os error 2)".
  const OsError error = os_error_from_code(2);
  EXPECT_EQ(error.code, 2);
  EXPECT_EQ(error.description, "No such file or directory");
}

}  // namespace
}  // namespace qp
