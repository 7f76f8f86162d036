// The program runner against real child processes.
#include "platform/run_program.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "platform/system_text.hpp"

namespace qp {
namespace {

const std::string kFixtures = QP_COMMAND_FIXTURES;

// The same text starts a script and builds the expected command line, so the two agree whatever
// the directory is.
std::string fixture(const std::string& name) { return kFixtures + "/" + name; }

// The doubled backslashes reach the script as a backslash and a letter, and the script turns them
// into bytes. "  42\\n" arrives as six characters, is printed as two spaces, 42 and a newline, and
// comes back as "42". Trimming touches the ends only, so the two spaces inside "inner  space"
// stay.
TEST(RunProgram, SuccessGivesTrimmedStandardOutput) {
  struct Case {
    std::string format;
    std::string expected;
  };
  // The octal escapes spell UTF-8 bytes: \302\240 is C2 A0, which is U+00A0.
  const Case cases[] = {
      {"", ""},
      {"  42\\n", "42"},
      {"\\r\\nOn\\r\\n", "On"},
      {"\\t inner  space \\v\\f", "inner  space"},
      // U+00A0, U+2003 and U+3000 around the word are Unicode white space too.
      {"\\302\\240\\342\\200\\203word\\343\\200\\200", "word"},
      // U+200B (zero width space) is not white space and stays.
      {"\\342\\200\\213x", "\xE2\x80\x8Bx"},
  };
  for (const auto& c : cases) {
    auto result = run_program(fixture("print_format.sh"), {c.format});
    ASSERT_TRUE(result.has_value()) << c.format << ": " << fmt_command_error(result.error());
    EXPECT_EQ(*result, c.expected) << c.format;
  }
}

TEST(RunProgram, InvalidUtf8BecomesReplacementCharacters) {
  // \377 is the byte FF, which UTF-8 never uses. \303 is C3, which needs a continuation byte; "("
  // is none, so C3 alone is replaced and the bracket is kept.
  auto result = run_program(fixture("print_format.sh"), {"a\\377b\\303(c"});
  ASSERT_TRUE(result.has_value());
  // The literal is split because a hex escape has no length limit: "\xBDb" would be read as one
  // escape.
  EXPECT_EQ(*result,
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD(c");
}

TEST(RunProgram, NonZeroExitGivesCommandErrorWithStandardError) {
  auto result = run_program(fixture("fail_with_stderr.sh"), {"one", "two words"});
  ASSERT_FALSE(result.has_value());
  const auto* error = std::get_if<command_errors::Command>(&result.error());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->exit_code, 1);
  EXPECT_EQ(error->stderr, "Error: x");
  // The joined text has no quoting, so "two words" looks like two arguments. It is for display and
  // cannot be split back into the argument list.
  EXPECT_EQ(error->command_line, fixture("fail_with_stderr.sh") + " one two words");
  const std::string message = fmt_command_error(result.error());
  EXPECT_EQ(message.find("partial"), std::string::npos) << message;
}

TEST(RunProgram, ExitStatusIsPassedThrough) {
  // The second and third arguments set the script's standard error and exit status. Standard error
  // loses its final newline just as standard output does.
  auto result = run_program(fixture("print_format.sh"), {"out", "err\\n", "42"});
  ASSERT_FALSE(result.has_value());
  const auto& error = std::get<command_errors::Command>(result.error());
  EXPECT_EQ(error.exit_code, 42);
  EXPECT_EQ(error.stderr, "err");
}

TEST(RunProgram, SignalGivesStatusMinusOne) {
  auto result = run_program(fixture("kill_self.sh"), {"x"});
  ASSERT_FALSE(result.has_value());
  const auto& error = std::get<command_errors::Command>(result.error());
  // A child ended by a signal has no exit status. Real ones lie in 0 to 255, so -1 cannot be
  // mistaken for one.
  EXPECT_EQ(error.exit_code, -1);
  EXPECT_NE(fmt_command_error(result.error()).find("exited with status -1: about to die"),
            std::string::npos);
}

TEST(RunProgram, MissingProgramIsSpawnErrorWithOsError) {
  // Nothing was started, so the error carries the system's reason in place of an exit status, and
  // the message names the program without its arguments.
  auto result = run_program("/nonexistent/qp/osascript", {"-e", "x"});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(fmt_command_error(result.error()),
            "failed to spawn `/nonexistent/qp/osascript`: No such file or directory (os error 2)");
}

TEST(RunProgram, NonExecutableFileIsSpawnError) {
  auto result = run_program(fixture("not_executable.txt"), {"x"});
  ASSERT_FALSE(result.has_value());
  const auto* error = std::get_if<command_errors::Spawn>(&result.error());
  ASSERT_NE(error, nullptr);
  // The file is found but has no execute permission, so the code differs from that of a missing
  // file. The fixture must stay without its execute bit.
  EXPECT_EQ(error->os_error.code, EACCES);
}

TEST(RunProgram, ArgumentsArePassedUnchangedWithoutAShell) {
  // A shell would expand $HOME, run id and drop the quotes. The brackets in the output make the
  // empty last argument visible.
  auto result = run_program(fixture("print_args.sh"), {"-e", "$HOME; echo `id` \"quoted\"", ""});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, "[-e]\n[$HOME; echo `id` \"quoted\"]\n[]");
}

TEST(RunProgram, StandardInputIsEmpty) {
  // With an inherited input, a script that reads could wait for a terminal. Here it meets the end
  // of input at once.
  auto result = run_program(fixture("read_stdin.sh"), {"x"});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, "done");
}

TEST(RunProgram, BothStreamsFullOfDataDoNotDeadlock) {
  // The run gets its own thread so that this one can stop waiting after a minute.
  auto pending = std::async(std::launch::async,
                            [] { return run_program(fixture("flood_both_streams.sh"), {"x"}); });
  if (pending.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the runner blocked on a full pipe";
    // Returning would hang too: the destructor of a future from std::async waits for its task.
    // _exit runs no destructors and ends the whole test program with status 1.
    _exit(1);
  }
  auto result = pending.get();
  ASSERT_TRUE(result.has_value());
  // Three million bytes are far more than a pipe holds, so reading one stream to its end before
  // the other would block. The next check shows that nothing from standard error was mixed in.
  EXPECT_EQ(result->size(), 3000000u);
  EXPECT_EQ(result->find_first_not_of('o'), std::string::npos);
}

// The pipes above the standard three that this process hands to every child
// (those its own parent left open without close-on-exec), as list_pipes.sh
// prints them.
std::string pipes_every_child_inherits() {
  std::string listed;
  for (int fd = 3; fd < 256; ++fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    struct stat info {};
    // F_GETFD fails on a number that is not open, which is how gaps are passed over.
    if (flags < 0 || (flags & FD_CLOEXEC) != 0 || ::fstat(fd, &info) != 0) continue;
    if (S_ISFIFO(info.st_mode)) listed += std::to_string(fd) + " ";
  }
  // The closing word also keeps the last space from being trimmed off the script's output. Pipes
  // on 5 and 7 give "5 7 end", no pipes give "end".
  return listed + "end";
}

TEST(RunProgram, TheChildHoldsNoEndOfTheRunnersPipes) {
  // Were a pipe end inherited, the child's own copy of the write end would
  // keep the runner reading until every program it started had ended.
  auto result = run_program(fixture("list_pipes.sh"), {"x"});
  ASSERT_TRUE(result.has_value()) << fmt_command_error(result.error());
  EXPECT_EQ(*result, pipes_every_child_inherits());
}

TEST(RunProgram, CommandLineJoinsWithSingleSpaces) {
  EXPECT_EQ(command_line_text("/usr/sbin/networksetup", {"-setairportpower", "en0", "on"}),
            "/usr/sbin/networksetup -setairportpower en0 on");
}

TEST(DecodeUtf8Lossy, MaximalSubpartsBecomeOneReplacementEach) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  };
  // A prefix that could still become a character counts as one unit, so E2 82 gives one mark.
  // After ED the next byte may be 80 to 9F only; A0 is outside, so ED, A0 and 80 are replaced one
  // by one.
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},                  // é
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // an emoji
      {"\xC0\xAF", r + r},                       // overlong lead, stray continuation
      {"\xE0\x80\x80", r + r + r},               // E0 needs A0..BF next
      {"\xED\xA0\x80", r + r + r},               // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},       // beyond U+10FFFF
      {"\xE2\x82", r},                           // truncated: one for the prefix
      {"\xE2\x82x", r + "x"},                    // truncated before ASCII
      {"\xF0\x9F\x98", r},                       // truncated four-byte sequence
      {"\x80\x80", r + r},                       // lone continuations
      {"\xFF", r},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::decode_utf8_lossy(c.in), c.out);
}

TEST(TrimWhiteSpace, OnlyWhiteSpaceIsEmpty) {
  // C2 85 is U+0085 (next line) and E2 80 A8 is U+2028 (line separator), so the trimming has to
  // know more than the ASCII spaces.
  EXPECT_EQ(trim_white_space(" \t\r\n\xC2\x85\xE2\x80\xA8"), "");
  EXPECT_EQ(trim_white_space("a b"), "a b");
}

}  // namespace
}  // namespace qp
