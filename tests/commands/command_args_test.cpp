// The argument readers: which JSON values each accepts, and the argument-error
// text that names the key, the command and the reason.
#include "shell/command_args.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "commands/app_kind_arg.hpp"
#include "shell/double/fake_app.hpp"

namespace qp::shell {
namespace {

using nlohmann::json;

// Checks the argument readers on calls built in memory. call_with makes a call without a webview,
// and call_with_value puts one JSON value under the key v. The helpers expect_accepts and
// expect_refuses run a reader on such a call, and the small lambdas fix the command and key so
// that each reader fits them. Later tests compare whole error texts, then CallArgs, which takes
// the command's name from the call, and last caller_window, which needs a webview and an app.
CommandCall call_with(Payload payload, std::string name = "cmd") {
  return CommandCall{nullptr, std::move(name), std::move(payload), Resolver()};
}

// The value comes as JSON text so that the parser's view of it reaches the reader: "50" arrives as
// an integer and "50.0" as a floating-point number, which a C++ argument could blur.
CommandCall call_with_value(const std::string& value_json) {
  return call_with(json::parse("{\"v\": " + value_json + "}"));
}

// The key must match the one call_with_value writes, and the command the name the lambdas below
// pass; changing one alone makes the refusal checks fail.
const std::string kPrefix = "invalid args `v` for command `cmd`: ";

// The ASSERT keeps *result from being read after a refusal. It leaves only this helper, so the
// calling test goes on with its next value.
template <class Read>
void expect_accepts(Read read, const std::string& value_json, auto expected) {
  auto call = call_with_value(value_json);
  auto result = read(call);
  ASSERT_TRUE(result.has_value()) << value_json << ": " << result.error();
  EXPECT_EQ(*result, expected) << value_json;
}

// Only the start of the text is compared, because the reason after it depends on the value;
// ArgumentErrors checks some texts in full.
template <class Read>
void expect_refuses(Read read, const std::string& value_json) {
  auto call = call_with_value(value_json);
  auto result = read(call);
  ASSERT_FALSE(result.has_value()) << value_json;
  EXPECT_TRUE(result.error().starts_with(kPrefix)) << result.error();
}

auto u8 = [](const CommandCall& c) { return arg_u8(c, "cmd", "v"); };
auto i32 = [](const CommandCall& c) { return arg_i32(c, "cmd", "v"); };
auto u64 = [](const CommandCall& c) { return arg_u64(c, "cmd", "v"); };
auto f64 = [](const CommandCall& c) { return arg_f64(c, "cmd", "v"); };
auto boolean = [](const CommandCall& c) { return arg_bool(c, "cmd", "v"); };
auto text = [](const CommandCall& c) { return arg_string(c, "cmd", "v"); };
auto kind = [](const CommandCall& c) { return arg_app_kind(c, "cmd", "v"); };

TEST(ArgU8, IntegersFromZeroTo255Only) {
  expect_accepts(u8, "0", std::uint8_t{0});
  expect_accepts(u8, "100", std::uint8_t{100});
  expect_accepts(u8, "255", std::uint8_t{255});
  // The parser reads -0 as an integer, so it is accepted as plain zero despite the sign.
  expect_accepts(u8, "-0", std::uint8_t{0});
  // The written form counts as well as the value: 50.0, 5e1 and 1E2 are whole numbers within
  // range, but they parse as floating point and are refused. The last number is one above the
  // unsigned 64-bit range, and the parser turns it into floating point too.
  for (const char* refused : {"256", "-1", "50.5", "50.0", "5e1", "1E2", "\"50\"", "true", "null",
                              "[50]", "{}", "18446744073709551615", "18446744073709551616"}) {
    expect_refuses(u8, refused);
  }
}

TEST(ArgI32, IntegersWithinTheSignedRange) {
  // The literal 2147483648 does not fit an int, so the lowest value is written as a subtraction
  // that stays within int.
  expect_accepts(i32, "-2147483648", std::int32_t{-2147483647 - 1});
  expect_accepts(i32, "2147483647", std::int32_t{2147483647});
  expect_accepts(i32, "4321", std::int32_t{4321});
  // 4294967296 is 2 to the power 32, so its low 32 bits are zero: a reader that cut the number
  // down without a range check would return 0.
  for (const char* refused : {"2147483648", "4294967296", "-2147483649", "1.5", "1e3", "\"1\""}) {
    expect_refuses(i32, refused);
  }
}

TEST(ArgU64, StartTimesFromZeroToTheTopOfTheRange) {
  expect_accepts(u64, "0", std::uint64_t{0});
  expect_accepts(u64, "1734270000123456", std::uint64_t{1734270000123456});
  expect_accepts(u64, "18446744073709551615", std::uint64_t{18446744073709551615ull});
  // 18446744073709551616 is one above the top of the range. The parser hands it over as floating
  // point, so it must not come back rounded or wrapped.
  for (const char* refused : {"-5", "1.5", "18446744073709551616", "1e6", "\"7\"", "null"}) {
    expect_refuses(u64, refused);
  }
}

TEST(ArgF64, AnyNumber) {
  expect_accepts(f64, "380", 380.0);
  expect_accepts(f64, "640.5", 640.5);
  expect_accepts(f64, "-1e3", -1000.0);
  // A double cannot hold this integer exactly. It rounds to 2 to the power 64, and the expected
  // literal rounds the same way, so the two compare equal.
  expect_accepts(f64, "18446744073709551615", 18446744073709551615.0);
  for (const char* refused : {"\"380\"", "null", "true", "[]"}) expect_refuses(f64, refused);
}

TEST(ArgBool, OnlyBooleans) {
  expect_accepts(boolean, "true", true);
  expect_accepts(boolean, "false", false);
  for (const char* refused : {"1", "0", "\"true\"", "null"}) expect_refuses(boolean, refused);
}

TEST(ArgString, OnlyStrings) {
  expect_accepts(text, "\"Home\"", std::string("Home"));
  expect_accepts(text, "\"\"", std::string());
  for (const char* refused : {"5", "null", "[\"a\"]", "{\"a\":1}"}) expect_refuses(text, refused);
}

TEST(ArgAppKind, ExactlyAppOrProcess) {
  expect_accepts(kind, "\"app\"", AppKind::App);
  expect_accepts(kind, "\"process\"", AppKind::Process);
  for (const char* refused : {"\"App\"", "\"PROCESS\"", "\"app \"", "\"\"", "\"service\"", "0"}) {
    expect_refuses(kind, refused);
  }
}

// Absence is an answer here, not an error, while an empty string is still a value and must not
// become none. A value of another type, such as 5, is refused. A list counts as lacking the key,
// whereas arg_u8 refuses one.
TEST(ArgOptionalString, NullMissingKeyAndNonObjectAreNone) {
  struct Case {
    json payload;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {json::parse(R"({"v": "secret"})"), "secret"},
      {json::parse(R"({"v": ""})"), ""},
      {json::parse(R"({"v": null})"), std::nullopt},
      {json::parse(R"({"other": "x"})"), std::nullopt},
      {json::parse("[1, 2]"), std::nullopt},
      {json(), std::nullopt},
  };
  for (const auto& c : cases) {
    auto call = call_with(c.payload);
    auto result = arg_optional_string(call, "cmd", "v");
    ASSERT_TRUE(result.has_value()) << c.payload.dump();
    EXPECT_EQ(*result, c.expected) << c.payload.dump();
  }
  for (const char* refused : {"5", "true", "[\"x\"]"}) {
    auto call = call_with_value(refused);
    EXPECT_FALSE(arg_optional_string(call, "cmd", "v").has_value()) << refused;
  }
}

TEST(ArgumentErrors, NameTheKeyTheCommandAndTheReason) {
  // The payload has value but the reader asks for Value, so the key counts as missing.
  auto missing = call_with(json::parse(R"({"value": 1})"), "set_volume");
  EXPECT_EQ(arg_u8(missing, "set_volume", "Value").error(),
            "invalid args `Value` for command `set_volume`: command set_volume missing required "
            "key Value");
  auto wrong = call_with(json::parse(R"({"value": "50"})"), "set_volume");
  EXPECT_EQ(arg_u8(wrong, "set_volume", "value").error(),
            "invalid args `value` for command `set_volume`: invalid type: string \"50\", "
            "expected u8");
  // 256 is an integer, so the type is right and only the range is wrong: the text says "invalid
  // value" where the string above gave "invalid type".
  auto range = call_with(json::parse(R"({"value": 256})"), "set_volume");
  EXPECT_EQ(arg_u8(range, "set_volume", "value").error(),
            "invalid args `value` for command `set_volume`: invalid value: integer `256`, "
            "expected u8");
  auto variant = call_with(json::parse(R"({"kind": "App"})"), "force_quit");
  EXPECT_EQ(arg_app_kind(variant, "force_quit", "kind").error(),
            "invalid args `kind` for command `force_quit`: unknown variant `App`, expected `app` "
            "or `process`");
}

// Raw bytes have no keys to look up. Even the optional reader, which gives none for a list, must
// refuse them instead of reporting an absent password.
TEST(ArgumentErrors, RawBytesAreRefusedByEveryReader) {
  auto raw = call_with(RawPayload{{1, 2, 3}}, "join_network");
  const std::string expected =
      "invalid args `password` for command `join_network`: command join_network expected a "
      "value for key password but the call carried raw bytes";
  EXPECT_EQ(arg_optional_string(raw, "join_network", "password").error(), expected);
  EXPECT_FALSE(arg_string(raw, "join_network", "ssid").has_value());
  EXPECT_FALSE(arg_bool(raw, "join_network", "b").has_value());
  EXPECT_FALSE(arg_f64(raw, "join_network", "x").has_value());
  EXPECT_FALSE(arg_u8(raw, "join_network", "value").has_value());
}

TEST(ArgumentErrors, KeysAreExactAndCaseSensitive) {
  // Neither key matches value: one differs by case, the other by a trailing space, and the reader
  // must not fold or trim them.
  auto call = call_with(json::parse(R"({"Value": 5, "value ": 6})"));
  EXPECT_FALSE(arg_u8(call, "cmd", "value").has_value());
  auto non_object = call_with(json::parse("[5]"));
  EXPECT_FALSE(arg_u8(non_object, "cmd", "value").has_value());
}

TEST(CallArgs, ReadUnderTheCallsOwnName) {
  auto call = call_with(json::parse(R"({"value": 256, "ok": true})"), "set_brightness");
  const CallArgs args(call);
  // The free function is told the command's name, while CallArgs finds it in the call; equal texts
  // show that both use the same one.
  EXPECT_EQ(args.u8("value").error(), arg_u8(call, "set_brightness", "value").error());
  EXPECT_TRUE(
      args.u8("value").error().starts_with("invalid args `value` for command "
                                           "`set_brightness`: "));
  EXPECT_EQ(args.boolean("ok"), true);
}

// The reader is a std::function so that rows using different lambdas fit in one table.
struct FacilityReadCase {
  const char* name;
  std::string payload;  // JSON, or raw bytes when not JSON
  std::function<ArgRead<std::string>(const CallArgs&)> read;
  std::string refusal;  // empty: accepted
};

// The facilities' dialect: null counts as absent, a wrong kind names only
// what was expected, and a payload that is no object is refused as a whole.
TEST(CallArgs, TheFacilitiesTexts) {
  const std::string prefix = "invalid args `key` for command `plugin:store|get`: ";
  const auto present_text = [](const CallArgs& a) { return a.present_text("key"); };
  // Turns the id into text so that it has the same result type as present_text; a refusal is
  // passed on unchanged.
  const auto id = [](const CallArgs& a) -> ArgRead<std::string> {
    auto read = a.resource_id("key");
    if (!read) return std::unexpected(read.error());
    return std::to_string(*read);
  };
  const FacilityReadCase cases[] = {
      {"a text", R"({"key": "k"})", present_text, ""},
      {"a null text", R"({"key": null})", present_text,
       prefix + "command plugin:store|get missing required key key"},
      {"a missing text", R"({})", present_text,
       prefix + "command plugin:store|get missing required key key"},
      {"a number for a text", R"({"key": 5})", present_text, prefix + "expected a string"},
      {"a list for the arguments", R"([1])", present_text,
       "invalid args for command plugin:store|get: expected a JSON object"},
      {"raw bytes", "\x01", present_text,
       "invalid args for command plugin:store|get: expected a JSON object"},
      {"an id", R"({"key": 18446744073709551615})", id, ""},
      {"a negative id", R"({"key": -1})", id, prefix + "expected a resource id"},
      {"a fractional id", R"({"key": 1.5})", id, prefix + "expected a resource id"},
  };
  for (const auto& c : cases) {
    // With exceptions turned off, text that is not JSON gives a discarded value instead of
    // throwing. Only the "\x01" row ends up that way, and it is sent as raw bytes.
    auto parsed = json::parse(c.payload, nullptr, false);
    auto call = call_with(parsed.is_discarded() ? Payload(RawPayload{{1}}) : Payload(parsed),
                          "plugin:store|get");
    const auto read = c.read(CallArgs(call));
    if (c.refusal.empty()) {
      EXPECT_TRUE(read.has_value()) << c.name << ": " << read.error();
    } else {
      ASSERT_FALSE(read.has_value()) << c.name;
      EXPECT_EQ(read.error(), c.refusal) << c.name;
    }
  }
}

TEST(CallerWindow, TheWindowBearingTheWebviewsLabel) {
  auto app = fake::FakeApp::create();
  auto welcome = app->add_window("welcome");
  CommandCall own{std::make_shared<Webview>(Webview{"welcome", "welcome", app}), "share_link",
                  json::object(), Resolver()};
  auto window = caller_window(own);
  ASSERT_TRUE(window.has_value());
  // Pointers are compared, so the result must be the very window that was added, not another with
  // the same label.
  EXPECT_EQ(window->get(), welcome.get());

  // The window welcome exists, but none is called inner, so the call must be refused instead of
  // falling back to welcome.
  CommandCall foreign{std::make_shared<Webview>(Webview{"inner", "welcome", app}), "share_link",
                      json::object(), Resolver()};
  EXPECT_EQ(caller_window(foreign).error(), std::string(kNotWebviewWindowText));
  CommandCall gone{std::make_shared<Webview>(Webview{"missing", "missing", app}), "share_link",
                   json::object(), Resolver()};
  EXPECT_FALSE(caller_window(gone).has_value());
  // call_with passes a null webview, which must give an error and not be dereferenced.
  EXPECT_FALSE(caller_window(call_with(json::object())).has_value());
}

}  // namespace
}  // namespace qp::shell
