/*
 * Sends calls to the clipboard module and compares the answers with the text that the fake
 * application holds afterwards. Writing is the one command that succeeds; bad arguments, text over
 * the limit, a read request and a failing shell must each be rejected with an exact message and
 * leave the clipboard untouched.
 */
#include <gtest/gtest.h>

#include <string>

#include "facilities/module_fixture.hpp"
#include "shell/facilities/facilities.hpp"
#include "shell/invoke_router.hpp"

namespace qp::shell::facilities {
namespace {

using nlohmann::json;

struct ClipboardTest : ModuleFixture {
  // Attached before each test, because the module writes through the application.
  void SetUp() override { clipboard->attach(app); }
  std::unique_ptr<Facility> clipboard = make_clipboard();
};

TEST_F(ClipboardTest, PutsTheTextOnTheClipboard) {
  EXPECT_EQ(clipboard->module(), "clipboard");
  const auto answer = call(*clipboard, "welcome", "write_text",
                           {{"text", "https://quibblepad.example/quibblepad"}});
  EXPECT_TRUE(answer.ok()) << answer.text();
  EXPECT_EQ(answer.text(), "null");
  EXPECT_EQ(app->clipboard_text(), "https://quibblepad.example/quibblepad");
  // A later copy replaces the earlier one, whatever its letters.
  EXPECT_TRUE(
      call(*clipboard, "welcome", "write_text", {{"text", "caf\xc3\xa9 \xe2\x86\x92 "}}).ok());
  // The trailing space is part of the expected text, so a copy must not be trimmed.
  EXPECT_EQ(app->clipboard_text(), "caf\xc3\xa9 \xe2\x86\x92 ");
}

TEST_F(ClipboardTest, RefusedCallsLeaveTheClipboardAlone) {
  struct Case {
    std::string command;
    json args;
    std::string rejection;
  };
  // One byte over the limit; the end of the test sends exactly the limit, which fixes the boundary
  // from both sides.
  const std::string too_long(kMaxClipboardTextBytes + 1, 'a');
  const std::vector<Case> cases = {
      {"write_text", json::object(),
       "invalid args `text` for command `plugin:clipboard|write_text`: command "
       "plugin:clipboard|write_text missing required key text"},
      {"write_text",
       {{"text", 42}},
       "invalid args `text` for command `plugin:clipboard|write_text`: expected a string"},
      {"write_text", {{"text", too_long}}, std::string(kClipboardTextTooLongText)},
      {"read_text", json::object(), unsupported_text("plugin:clipboard|read_text")},
  };
  for (const auto& c : cases) {
    const auto answer = call(*clipboard, "welcome", c.command, c.args);
    // Cuts the arguments to 40 characters, as the oversized case would otherwise flood the failure
    // message.
    EXPECT_FALSE(answer.ok()) << c.command << " " << c.args.dump().substr(0, 40);
    EXPECT_EQ(answer.json(), c.rejection);
  }
  // nullopt means that nothing has been written at all, which differs from an empty text.
  EXPECT_EQ(app->clipboard_text(), std::nullopt);
  // The longest text allowed still goes through.
  EXPECT_TRUE(call(*clipboard, "welcome", "write_text",
                   {{"text", std::string(kMaxClipboardTextBytes, 'a')}})
                  .ok());
}

TEST_F(ClipboardTest, AShellThatCannotWriteRejectsWithItsText) {
  // Makes the double's write fail, and its error text must reach the caller unchanged.
  app->fail("set_clipboard_text");
  const auto answer = call(*clipboard, "welcome", "write_text", {{"text", "x"}});
  EXPECT_FALSE(answer.ok());
  EXPECT_EQ(answer.json(), "set_clipboard_text failed");
  EXPECT_EQ(app->clipboard_text(), std::nullopt);
}

}  // namespace
}  // namespace qp::shell::facilities
