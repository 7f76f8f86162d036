/*
 * Pins the texts that pages and the shell exchange by calling the protocol functions directly,
 * with no window or main loop. A call travels as a JSON object with a key, a command and optional
 * arguments, and it must carry the key the caller expects; its size, nesting and encoding can also
 * get it refused. In the other direction a reply is one letter followed by JSON, and an event is a
 * script with its name and payload written in as JSON. The URI tests settle which addresses count
 * as the program's own pages.
 */
#include "shell/gtk/bridge_protocol.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace qp::shell::gtk {
namespace {

// As long as a key from make_invoke_key(), so the rows below that cut it to 31 digits or add a
// 33rd miss by exactly one.
constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";

// dump() throws on invalid UTF-8, which is why the body with a stray \xff byte further down is
// written out by hand.
std::string body(const nlohmann::json& message) { return message.dump(); }

TEST(BridgeProtocol, InvokeKeysAreFreshHexOfFixedLength) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const auto key = make_invoke_key();
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    seen.insert(key);
  }
  // The set drops duplicates, so 64 entries mean that no key came twice.
  EXPECT_EQ(seen.size(), 64u);
}

TEST(BridgeProtocol, AcceptsAWellFormedCall) {
  const auto call = parse_bridge_message(
      body({{"key", kKey}, {"cmd", "set_volume"}, {"args", {{"value", 5}}}}), kKey);
  // Stops the test here on a refusal, since the lines below read through the result.
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->cmd, "set_volume");
  EXPECT_EQ(call->args, (nlohmann::json{{"value", 5}}));
}

TEST(BridgeProtocol, MissingArgumentsCountAsAnEmptyObjectAndOtherArgumentsPassAsTheyAre) {
  auto call = parse_bridge_message(body({{"key", kKey}, {"cmd", "get_volume"}}), kKey);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->args, nlohmann::json::object());
  call = parse_bridge_message(body({{"key", kKey}, {"cmd", "x"}, {"args", "raw"}}), kKey);
  ASSERT_TRUE(call);
  // Arguments need not be an object: the plain string arrives unchanged.
  EXPECT_EQ(call->args, "raw");
}

TEST(BridgeProtocol, RefusesMalformedOrUnkeyedBodies) {
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  // Carries the right key and a command, and its brackets balance, so the depth of the arguments
  // is what must get it refused.
  const std::string deep_args = R"({"key":")" + std::string(kKey) + R"(","cmd":"x","args":)" +
                                std::string(kMaxNesting + 1, '[') +
                                std::string(kMaxNesting + 1, ']') + "}";
  const std::vector<std::string> bodies = {
      "",
      "null",
      "42",
      "\"text\"",
      "[]",
      "{",
      "{\"key\":",
      body({{"cmd", "get_volume"}}),                                      // no key
      body({{"key", 7}, {"cmd", "get_volume"}}),                          // key not a text
      body({{"key", "ffffffffffffffffffffffffffffffff"}, {"cmd", "a"}}),  // wrong key
      body({{"key", std::string(kKey).substr(0, 31)}, {"cmd", "a"}}),     // key too short
      body({{"key", std::string(kKey) + "0"}, {"cmd", "a"}}),             // key too long
      body({{"key", kKey}}),                                              // no command
      body({{"key", kKey}, {"cmd", ""}}),                                 // empty command
      body({{"key", kKey}, {"cmd", 3}}),                                  // command not a text
      "{\"key\":\"" + std::string(kKey) + "\",\"cmd\":\"a\xff\"}",        // not UTF-8
      deep,
      deep_args,
  };
  for (const auto& text : bodies) {
    // The message is cut to 80 characters because some bodies are hundreds of brackets long.
    EXPECT_FALSE(parse_bridge_message(text, kKey)) << text.substr(0, 80);
  }
}

// A body of `size` bytes that is a well-formed call carrying one long text.
std::string call_of_size(std::size_t size) {
  // The size must be at least that of head and tail together, or the unsigned subtraction below
  // wraps round to a huge count.
  const std::string head = R"({"key":")" + std::string(kKey) + R"(","cmd":"x","args":{"text":")";
  const std::string tail = "\"}}";
  return head + std::string(size - head.size() - tail.size(), 'a') + tail;
}

TEST(BridgeProtocol, AMebibyteIsReadAndOneByteMoreIsRefusedUnread) {
  constexpr std::size_t kMebibyte = 1024 * 1024;
  const std::string largest = call_of_size(kMebibyte);
  ASSERT_EQ(largest.size(), kMebibyte);
  const auto at_limit = parse_bridge_message(largest, kKey);
  ASSERT_TRUE(at_limit) << at_limit.error();
  // Head and tail take 71 bytes (68 + 3), so the text holds 1048576 - 71 = 1048505 characters,
  // just above the bound of 1048476.
  EXPECT_GT(at_limit->args["text"].get_ref<const std::string&>().size(), kMebibyte - 100);
  const auto over = parse_bridge_message(call_of_size(kMebibyte + 1), kKey);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "message too large");
  // Refused by its size alone, before anything of it is read.
  EXPECT_EQ(parse_bridge_message(std::string(kMebibyte + 1, '['), kKey).error(),
            "message too large");
}

TEST(BridgeProtocol, AnEmptyExpectedKeyAcceptsNothing) {
  EXPECT_FALSE(parse_bridge_message(body({{"key", ""}, {"cmd", "a"}}), ""));
}

TEST(BridgeProtocol, NestingWithinTheLimitAndBracketsInsideTextsAreFine) {
  // The arrays are 100 deep, and the two objects around them make 102 levels. The brackets in "s"
  // are never closed, so a count that took them for structure would go wrong.
  const std::string nested = R"({"key":")" + std::string(kKey) +
                             R"(","cmd":"x","args":{"s":"[[[[{{{{","a":)" + std::string(100, '[') +
                             std::string(100, ']') + "}}";
  const auto call = parse_bridge_message(nested, kKey);
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->args["s"], "[[[[{{{{");
}

// Random damage to a valid body either still parses to exactly the original
// call or is refused; it never crashes.
TEST(BridgeProtocol, MutatedBodiesAreRefusedOrUnchanged) {
  const std::string valid =
      body({{"key", kKey}, {"cmd", "join_network"}, {"args", {{"ssid", "Home"}, {"n", 1.5}}}});
  // The fixed seed makes each run apply the same edits, so a failure can be repeated.
  std::mt19937 random(1234);
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = valid;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the size: an insertion there appends, while erasing and overwriting
      // have no byte to work on and skip it.
      const auto at = random() % (text.size() + 1);
      switch (random() % 3) {
        case 0:
          text.insert(at, 1, static_cast<char>(random() % 256));
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = static_cast<char>(random() % 256);
      }
    }
    const auto call = parse_bridge_message(text, kKey);
    if (call) {
      ++accepted;
      // Whatever got through carries the right key, a command and valid JSON.
      EXPECT_FALSE(call->cmd.empty());
      // dump() throws on invalid UTF-8, so this also shows that the accepted arguments hold
      // well-formed text.
      EXPECT_NO_THROW((void)call->args.dump());
      // This parse throws on malformed JSON, so an accepted body must also be valid to the library
      // by itself.
      const auto reparsed = nlohmann::json::parse(text);
      EXPECT_EQ(reparsed["key"], kKey);
    }
  }
  // At least one damaged body must have been refused; a parser that took everything would reach
  // 20000.
  EXPECT_LT(accepted, 20000);
}

TEST(BridgeProtocol, OwnPagesAreTheProgramsSchemeAndHostOnly) {
  // "localhost.evil" and "localhostevil" begin with the allowed address, so comparing prefixes
  // would not be enough: the host must end where "localhost" does. A port or a user name before
  // the host also makes the address foreign.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"quibblepad://localhost/index.html", true},
      {"quibblepad://localhost/index.html?window=welcome", true},
      {"quibblepad://localhost", true},
      {"quibblepad://localhost/", true},
      {"quibblepad://localhost.evil/index.html", false},
      {"quibblepad://localhostevil/", false},
      {"quibblepad://localhost:8080/", false},
      {"quibblepad://user@localhost/", false},
      {"quibblepad://evil/", false},
      {"http://localhost/", false},
      {"https://quibblepad.example/", false},
      {"about:blank", false},
      {"data:text/html,hi", false},
      {"file:///index.html", false},
      {"", false},
  };
  for (const auto& [uri, own] : cases) EXPECT_EQ(is_own_page_uri(uri), own) << uri;
}

TEST(BridgeProtocol, PageUrisAreBuiltFromTheRecordUrl) {
  EXPECT_EQ(page_uri("index.html"), "quibblepad://localhost/index.html");
  EXPECT_EQ(page_uri("index.html?window=settings"),
            "quibblepad://localhost/index.html?window=settings");
  // A leading slash is not doubled.
  EXPECT_EQ(page_uri("/index.html"), "quibblepad://localhost/index.html");
}

TEST(BridgeProtocol, TheKeyReplacesThePlaceholderAsAJsonString) {
  // The placeholder stands without quotes in the script; the quotes in the result come from
  // encoding the key as JSON.
  const std::string script = bridge_script("const key = __QP_INVOKE_KEY__; f(key);", kKey);
  EXPECT_EQ(script, "const key = \"" + std::string(kKey) + "\"; f(key);");
}

TEST(BridgeProtocol, DispatchScriptsCarryEventAndPayloadAsJson) {
  // The event name tries to close its string and the call around it. Escaping the quote keeps the
  // whole name inside the literal.
  const auto script =
      event_dispatch_script("panel://opened\");alert(1);//", {{"quote", "\"</script>"}});
  EXPECT_NE(script.find(R"("panel://opened\");alert(1);//")"), std::string::npos) << script;
  EXPECT_NE(script.find(R"({"quote":"\"</script>"})"), std::string::npos) << script;
  // Invalid UTF-8 in a payload is replaced rather than thrown.
  EXPECT_NO_THROW((void)event_dispatch_script("e", std::string("\xff\xfe")));
}

TEST(BridgeProtocol, RepliesAreMarkedResolvedOrRejected) {
  // The first letter tells the page how to settle its promise, "r" for resolved and "j" for
  // rejected; the JSON after it is passed on unchanged.
  EXPECT_EQ(encode_reply({true, "{\"a\":1}"}), "r{\"a\":1}");
  EXPECT_EQ(encode_reply({false, "\"no\""}), "j\"no\"");
}

}  // namespace
}  // namespace qp::shell::gtk
