/*
 * Runs the opener facility against a shell script that stands in for the desktop's default handler
 * and records the arguments it was started with. Each test sends a command through the fixture,
 * which checks that an answer came before the call returned. Accepted links are then checked by
 * polling for the script's record, since the handler runs as a process of its own. Refused ones
 * are checked by the failed answer and the record's absence.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "shell/double/fake_app.hpp"
#include "shell/double/recording_resolver.hpp"
#include "shell/facilities/facilities.hpp"
#include "support/wait_until.hpp"
#include "temp_dir.hpp"

namespace qp::shell::facilities {
namespace {

using fake::FakeApp;
using fake::make_call;
using fake::RecordingResolver;
using namespace std::chrono_literals;

// A stand-in for the default handler that writes how many arguments it got
// and each of them on a line of its own.
struct OpenerFixture : ::testing::Test {
  void SetUp() override {
    handler = dir.path() / "fake-open";
    // The record is written under a .part name and renamed when complete, because wait_for_opened
    // reads the file as soon as it exists and could otherwise catch it half written.
    test::write_text(handler,
                     "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"" +
                         (dir.path() / "opened.txt").string() + ".part\"\nmv \"" +
                         (dir.path() / "opened.txt").string() + ".part\" \"" +
                         (dir.path() / "opened.txt").string() + "\"\n");
    ::chmod(handler.c_str(), 0755);
    opener = make_opener(OpenerOptions{std::nullopt, handler.string()});
  }
  RecordingResolver open(const std::string& command, nlohmann::json args) {
    RecordingResolver answer;
    opener->handle(command,
                   make_call(app, "welcome", "plugin:opener|" + command, std::move(args), answer));
    EXPECT_TRUE(answer.answered());
    return answer;
  }
  // The record is not removed between calls, so a second accepted open in the same test could read
  // the first one's arguments.
  std::string wait_for_opened() {
    const auto file = dir.path() / "opened.txt";
    qp::testing::wait_until([&] { return std::filesystem::exists(file); });
    return test::read_text(file);
  }

  // Members are destroyed in reverse order, so the opener goes before the app and the folder that
  // holds its handler.
  test::TempDir dir;
  std::filesystem::path handler;
  std::shared_ptr<FakeApp> app = FakeApp::create();
  std::unique_ptr<Facility> opener;
};

TEST_F(OpenerFixture, HandsTheUrlOverAsOneArgumentWithoutAShell) {
  const std::string marker = (dir.path() / "pwned").string();
  // A shell given this text would run the part between backquotes, with ${IFS} supplying the
  // space, and create the marker file.
  const std::string url = "https://quibblepad.example/feedback?source=quibblepad&x=$(touch%20" +
                          marker + ");`touch${IFS}" + marker + "`|true";
  const auto answer = open("open_url", {{"url", url}});
  ASSERT_TRUE(answer.ok()) << answer.text();
  // Characters that may not stand in a URI arrive percent-encoded; the rest as given.
  std::string expected;
  for (const char c : url) {
    if (c == '`')
      expected += "%60";
    else if (c == '{')
      expected += "%7B";
    else if (c == '}')
      expected += "%7D";
    else if (c == '|')
      expected += "%7C";
    else
      expected += c;
  }
  // The leading 1 is the script's argument count: the whole link arrived unsplit.
  EXPECT_EQ(wait_for_opened(), "1\n" + expected + "\n");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(OpenerFixture, OpensTheCanonicalFormOfAllowedLinks) {
  // The scheme is passed on in lower case; the address stays as given.
  ASSERT_TRUE(open("open_url", {{"url", "MAILTO:hello@quibblepad.example"}}).ok());
  EXPECT_EQ(wait_for_opened(), "1\nmailto:hello@quibblepad.example\n");
}

TEST_F(OpenerFixture, RefusedLinksNeverStartTheHandler) {
  for (const char* url :
       {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,hi", "--help",
        "-https://quibblepad.example", "https://exa mple.org", "smb://host/share", ""}) {
    const auto answer = open("open_url", {{"url", url}});
    EXPECT_FALSE(answer.ok()) << url;
  }
  EXPECT_FALSE(open("open_url", nlohmann::json::object()).ok());
  EXPECT_FALSE(open("open_url", {{"url", 5}}).ok());
  // Local paths are file: URLs, outside the compiled-in scope.
  EXPECT_FALSE(open("reveal_item_in_dir", {{"path", handler.string()}}).ok());
  // A handler started by mistake would need a moment to write its record, so checking at once
  // could miss it.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "opened.txt"));
}

TEST_F(OpenerFixture, RevealsAnItemsFolderWhenTheScopeAllowsFiles) {
  opener = make_opener(OpenerOptions{config::UrlScope{{"file://*"}, {}}, handler.string()});
  // Even with file links allowed, a relative path and a path that does not exist are refused.
  EXPECT_FALSE(open("reveal_item_in_dir", {{"path", "relative/file"}}).ok());
  EXPECT_FALSE(open("reveal_item_in_dir", {{"path", (dir.path() / "missing").string()}}).ok());
  ASSERT_TRUE(open("reveal_item_in_dir", {{"path", handler.string()}}).ok());
  // What is opened is the folder holding the item, not the item itself.
  EXPECT_EQ(wait_for_opened(), "1\n" + dir.path().string() + "\n");
}

TEST_F(OpenerFixture, AMissingHandlerIsAnError) {
  opener = make_opener(OpenerOptions{std::nullopt, (dir.path() / "no-such-handler").string()});
  const auto answer = open("open_url", {{"url", "https://quibblepad.example/"}});
  EXPECT_FALSE(answer.ok());
  EXPECT_NE(answer.text().find("cannot start"), std::string::npos) << answer.text();
}

}  // namespace
}  // namespace qp::shell::facilities
