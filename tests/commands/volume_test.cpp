// Volume and mute: osascript's outputs, the statements it is run with, and
// the failure on this machine, where osascript does not exist.
#include "commands/volume.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "doubles/fake_sound_output.hpp"
#include "fake_program.hpp"
#include "platform/macos/osascript_sound_output.hpp"

namespace qp {
namespace {

using qp::testing::FakeProgram;

std::string message(const CommandError& error) { return fmt_command_error(error); }

// Reading and limiting are separate steps: "250" is a good reading for parse_volume_output, and
// volume_level then brings it down to 100. A number out of range is therefore no error as long as
// it fits a signed 32-bit integer.
TEST(VolumeOutput, ReadsSignedIntegersClampedToTheLevelRange) {
  struct Case {
    std::string output;
    int level;
  };
  // Both ends of the 32-bit range are here, and leading zeros do not mean octal: "007" is 7.
  const Case cases[] = {{"50", 50},         {"+7", 7},    {"-3", 0},  {"250", 100},
                        {"0", 0},           {"100", 100}, {"007", 7}, {"2147483647", 100},
                        {"-2147483648", 0}, {"-0", 0}};
  for (const auto& c : cases) {
    auto reported = parse_volume_output(c.output);
    ASSERT_TRUE(reported.has_value()) << c.output;
    EXPECT_EQ(volume_level(*reported), c.level) << c.output;
  }
}

TEST(VolumeOutput, AnythingElseIsAParseErrorEndingWithTheOutput) {
  // 2147483648 is one more than a signed 32-bit integer holds, and it is refused, not clamped to
  // 100. " 5" is refused because the parser does no trimming; the program runner has done that
  // before the text gets here.
  for (const std::string output : {"50.0", "5 0", "", "+", "-", "2147483648", "-2147483649",
                                   "99999999999999999999", "+-5", "missing value", "0x10", " 5"}) {
    auto level = parse_volume_output(output);
    ASSERT_FALSE(level.has_value()) << output;
    EXPECT_EQ(message(level.error()),
              "could not parse output of `osascript output volume`: " + output);
  }
}

TEST(MutedOutput, OnlyTheExactWords) {
  // The result is compared as a whole with a bool. A result that holds an error equals neither
  // word, so it fails the check without being dereferenced.
  EXPECT_EQ(parse_muted_output("true"), true);
  EXPECT_EQ(parse_muted_output("false"), false);
  for (const std::string output : {"True", "yes", "", "false ", "1"}) {
    auto muted = parse_muted_output(output);
    ASSERT_FALSE(muted.has_value()) << output;
    EXPECT_EQ(message(muted.error()),
              "could not parse output of `osascript output muted`: " + output);
  }
}

// The commands over any sound output: readings clamped, changes capped,
// errors passed on unchanged.
TEST(VolumeOverThePort, ClampsReadingsCapsChangesAndPassesErrorsOn) {
  doubles::FakeSoundOutput output;
  // The sound output may report any number; get_volume does the limiting, so 130 is read as 100
  // and -5 as 0.
  for (auto [reported, level] : {std::pair{130, 100}, {-5, 0}, {64, 64}, {100, 100}, {0, 0}}) {
    output.volume = reported;
    EXPECT_EQ(get_volume(output), static_cast<std::uint8_t>(level)) << reported;
  }
  // The level is an unsigned byte, so only the upper end needs a cap. 255 and 101 must both reach
  // the output as 100.
  for (int value : {255, 101, 100, 37, 0}) {
    ASSERT_TRUE(set_volume(output, static_cast<std::uint8_t>(value)).has_value());
  }
  EXPECT_EQ(output.levels_set, (std::vector<std::uint8_t>{100, 100, 100, 37, 0}));
  ASSERT_TRUE(set_muted(output, true).has_value());
  EXPECT_EQ(output.mutes_set, (std::vector<bool>{true}));

  // One error is planted in both readings and in the changes, then looked for in each command's
  // result. This comes last because nothing succeeds on this output afterwards.
  const CommandError refused = platform_error("the sound server refused the volume");
  output.volume = std::unexpected(refused);
  output.muted = std::unexpected(refused);
  output.change_error = refused;
  EXPECT_EQ(get_volume(output).error(), refused);
  EXPECT_EQ(get_muted(output).error(), refused);
  EXPECT_EQ(set_volume(output, 5).error(), refused);
  EXPECT_EQ(set_muted(output, false).error(), refused);
}

class VolumeCommands : public ::testing::Test {
 protected:
  // Members are built before this body runs, so output is made from programs while the fake's path
  // is not yet in it. The tests rely on output seeing the later change, and on programs being
  // declared before output.
  VolumeCommands() { programs.osascript = osascript.path(); }
  FakeProgram osascript;
  platform::ProgramPaths programs;
  OsascriptSoundOutput output{programs};
};

TEST_F(VolumeCommands, GetVolumeRunsTheReadingStatementAndParsesItsOutput) {
  // The spaces and newline take the real way: the runner trims them, then the parser sees "63".
  osascript.respond("  63\n");
  EXPECT_EQ(get_volume(output), std::uint8_t{63});
  // The count is asserted first so that the index below is valid.
  ASSERT_EQ(osascript.calls().size(), 1u);
  EXPECT_EQ(osascript.calls()[0],
            (std::vector<std::string>{"-e", "output volume of (get volume settings)"}));
}

TEST_F(VolumeCommands, GetMutedRunsTheReadingStatement) {
  osascript.respond("false\n");
  EXPECT_EQ(get_muted(output), false);
  EXPECT_EQ(osascript.calls().at(0),
            (std::vector<std::string>{"-e", "output muted of (get volume settings)"}));
}

TEST_F(VolumeCommands, SetVolumeCapsAtOneHundred) {
  // The text is no number, and the calls still succeed: setting a volume looks at the exit status,
  // not at the output.
  osascript.respond("ignored output");
  for (int value : {255, 0, 37, 100, 101}) {
    EXPECT_TRUE(set_volume(output, static_cast<std::uint8_t>(value)).has_value());
  }
  const auto calls = osascript.calls();
  ASSERT_EQ(calls.size(), 5u);
  // These follow the order of the values above. The cap is applied before the statement is
  // written, so 101 becomes "100" in the script text.
  const char* expected[] = {"100", "0", "37", "100", "100"};
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i], (std::vector<std::string>{
                            "-e", std::string("set volume output volume ") + expected[i]}));
  }
}

TEST_F(VolumeCommands, SetMutedWritesTheWord) {
  // No response was set, and the fake then ends with success.
  EXPECT_TRUE(set_muted(output, false).has_value());
  EXPECT_TRUE(set_muted(output, true).has_value());
  EXPECT_EQ(osascript.calls().at(0),
            (std::vector<std::string>{"-e", "set volume output muted false"}));
  EXPECT_EQ(osascript.calls().at(1),
            (std::vector<std::string>{"-e", "set volume output muted true"}));
}

TEST_F(VolumeCommands, FailingScriptIsACommandErrorWithTheWholeCommandLine) {
  // The arguments are standard output, exit status and standard error. The newline at the end is
  // trimmed from the message.
  osascript.respond("", 1, "execution error: Not authorised to send Apple events. (-1743)\n");
  auto result = set_muted(output, true);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(message(result.error()),
            "`" + osascript.path() +
                " -e set volume output muted true` exited with status 1: execution error: Not "
                "authorised to send Apple events. (-1743)");
  // The same response is still in force. Its empty output would not parse either, but the exit
  // status is looked at first, so the kind is "command" and not "parse".
  auto level = get_volume(output);
  ASSERT_FALSE(level.has_value());
  EXPECT_EQ(command_error_kind(level.error()), "command");
}

TEST_F(VolumeCommands, UnreadableOutputIsAParseError) {
  osascript.respond("missing value\n");
  auto level = get_volume(output);
  ASSERT_FALSE(level.has_value());
  // A parse error names a fixed description, not the command line that ran, so the fake's path
  // does not appear.
  EXPECT_EQ(message(level.error()),
            "could not parse output of `osascript output volume`: missing value");
}

TEST(VolumeOnThisMachine, MissingOsascriptIsTheSpawnError) {
  const platform::ProgramPaths programs;  // the system's own paths
  OsascriptSoundOutput output(programs);
  // This has to come before any command: where osascript exists, set_volume below would change the
  // machine's real volume.
  if (access(programs.osascript.c_str(), X_OK) == 0) GTEST_SKIP() << "osascript exists here";
  const std::string expected =
      "failed to spawn `/usr/bin/osascript`: No such file or directory (os error 2)";
  auto volume = get_volume(output);
  ASSERT_FALSE(volume.has_value());
  EXPECT_EQ(message(volume.error()), expected);
  auto muted = get_muted(output);
  ASSERT_FALSE(muted.has_value());
  EXPECT_EQ(message(muted.error()), expected);
  // Starting the program fails before the statement matters, so reading and changing give the same
  // text.
  auto set = set_volume(output, 10);
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(message(set.error()), expected);
}

}  // namespace
}  // namespace qp
