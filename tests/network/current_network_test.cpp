// The default Wi-Fi interface and the current network.
#include "network/current_network.hpp"

#include <gtest/gtest.h>

#include "doubles/error_json.hpp"
#include "doubles/test_ports.hpp"
#include "network/platform_text.hpp"
#include "network/wifi_interface.hpp"
#include "platform/system_text.hpp"

namespace {

using qp::network::NetworkStatus;

TEST(CurrentNetwork, NameAndHiddenFromPowerSignalAndName) {
  struct Case {
    bool power;
    std::int64_t rssi;
    std::optional<std::string> ssid;
    std::string json;
  };
  // A name that is not empty wins, whatever power and signal say. Without one, hidden needs the
  // radio on and a signal other than 0: on with -55 gives hidden, on with 0 or off with -55 does
  // not.
  const std::vector<Case> cases = {
      {false, 0, std::nullopt, R"({"ssid":null,"hidden":false})"},
      {false, -55, std::nullopt, R"({"ssid":null,"hidden":false})"},  // radio off
      {true, 0, std::nullopt, R"({"ssid":null,"hidden":false})"},     // not associated
      {true, -55, std::nullopt, R"({"ssid":null,"hidden":true})"},    // name withheld
      {true, -55, "", R"({"ssid":null,"hidden":true})"},              // empty name
      {true, -55, "Home", R"({"ssid":"Home","hidden":false})"},
      {false, 0, "Home", R"({"ssid":"Home","hidden":false})"},
      {true, 12, "Caf\xC3\xA9 \"5G\"", "{\"ssid\":\"Caf\xC3\xA9 \\\"5G\\\"\",\"hidden\":false}"},
  };
  for (const auto& c : cases) {
    qp::doubles::TestPorts t;
    t.wifi.power = c.power;
    t.wifi.rssi = c.rssi;
    t.wifi.ssid = c.ssid;
    auto status = qp::network::get_network(t.ports);
    ASSERT_TRUE(status);
    // Compared as text, so the escaping of quotes and the unescaped UTF-8 bytes in the output are
    // checked too.
    EXPECT_EQ(status->to_json().dump(), c.json) << c.power << " " << c.rssi;
    // The status holds plain values, so no platform object may outlive the call that read them.
    EXPECT_EQ(t.wifi.live_objects(), 0);
  }
}

TEST(WifiInterface, MissingClassClientOrInterface) {
  struct Case {
    bool has_class;
    bool has_client;
    bool has_interface;
    nlohmann::json error;
  };
  // One piece is missing per row. A missing class means the feature is unsupported; a missing
  // client or interface is a platform error with its own message.
  const std::vector<Case> cases = {
      {false,
       true,
       true,
       {{"kind", "unsupported"},
        {"message", "wi-fi networks is not available on this build of Quibblepad"}}},
      {true, false, true, {{"kind", "platform"}, {"message", "no Wi-Fi client"}}},
      {true, true, false, {{"kind", "platform"}, {"message", "no Wi-Fi interface"}}},
  };
  for (const auto& c : cases) {
    qp::doubles::TestPorts t;
    t.wifi.has_class = c.has_class;
    t.wifi.has_client = c.has_client;
    t.wifi.has_interface = c.has_interface;
    auto interface = qp::network::wifi_interface(t.ports);
    ASSERT_FALSE(interface);
    EXPECT_EQ(qp::doubles::error_json(interface.error()), c.error);
    // The network reading starts from the same lookup and passes its error on unchanged, so both
    // calls are held to the same JSON.
    auto status = qp::network::get_network(t.ports);
    ASSERT_FALSE(status);
    EXPECT_EQ(qp::doubles::error_json(status.error()), c.error);
    EXPECT_EQ(t.wifi.live_objects(), 0) << "the client is released on failure too";
  }
}

// Readings the system did not answer look like "not joined": they fail the
// command with what the system said instead, and no interface is "none".
TEST(CurrentNetwork, ReadingsTheSystemDidNotAnswerFailWithWhatItSaid) {
  const nlohmann::json unanswered{{"kind", "platform"},
                                  {"message", "NetworkManager did not answer within 2 s"}};
  qp::doubles::TestPorts t;
  // Radio off would normally be a valid answer with no name and hidden false; the recorded system
  // failure has to take precedence over it.
  t.wifi.power = false;
  t.wifi.system_failure = "NetworkManager did not answer within 2 s";
  auto status = qp::network::get_network(t.ports);
  ASSERT_FALSE(status);
  EXPECT_EQ(qp::doubles::error_json(status.error()), unanswered);
  EXPECT_EQ(t.wifi.live_objects(), 0);

  // The system failure is still set, so its text must replace the usual "no Wi-Fi interface".
  t.wifi.has_interface = false;
  auto interface = qp::network::wifi_interface(t.ports);
  ASSERT_FALSE(interface);
  EXPECT_EQ(qp::doubles::error_json(interface.error()), unanswered);
  EXPECT_EQ(t.wifi.live_objects(), 0);
}

TEST(WifiInterface, HandsOutAnOwnedInterfaceAndReleasesTheClient) {
  qp::doubles::TestPorts t;
  {
    auto interface = qp::network::wifi_interface(t.ports);
    ASSERT_TRUE(interface);
    // The one live object is the interface; the client used to find it has been released already.
    // The inner scope then ends the interface's life before the second count.
    EXPECT_EQ(t.wifi.live_objects(), 1);
  }
  EXPECT_EQ(t.wifi.live_objects(), 0);
}

TEST(PlatformText, ErrorTexts) {
  auto counter = std::make_shared<qp::doubles::LiveObjects>();
  // A null error is allowed and gets a fixed text with no code.
  EXPECT_EQ(qp::network::ns_error_text(nullptr), "unknown error");
  qp::doubles::FakeError busy(counter, {"Resource busy", 16});
  EXPECT_EQ(qp::network::ns_error_text(&busy), "Resource busy (16)");
  // The text is the description, a space and the code in brackets. A missing or empty description
  // leaves the space at the front, so " (-3900)" is intended.
  qp::doubles::FakeError bare(counter, {std::nullopt, -3900});
  EXPECT_EQ(qp::network::ns_error_text(&bare), " (-3900)");
  qp::doubles::FakeError empty(counter, {"", 1});
  EXPECT_EQ(qp::network::ns_error_text(&empty), " (1)");
  // Any string made while an error was being described must be gone by now, or the count would
  // exceed 3.
  EXPECT_EQ(counter->live(), 3) << "only the three errors themselves are alive";
}

TEST(PlatformText, BytesAreReadAsUtf8OrElseAsLatin1) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"Home", "Home"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},                  // UTF-8 stays as it is
      {"caf\xE9", "caf\xC3\xA9"},                      // Latin-1 é
      {"\xFF\x80 \xC3", "\xC3\xBF\xC2\x80 \xC3\x83"},  // every byte a character
      {"\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},    // not UTF-8 as a whole
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  // The choice is made for the whole text. In C3 A9 E9 the first two bytes are valid UTF-8 but E9
  // lacks its following bytes, so all three are read as Latin-1 and become C3 83, C2 A9 and C3 A9.
  for (const auto& c : cases) {
    EXPECT_EQ(qp::platform::text_of_bytes(c.bytes), c.text) << c.bytes;
    // nlohmann's dump() throws on invalid UTF-8 by default, so this holds the result to being
    // valid for any of the inputs.
    EXPECT_NO_THROW((void)nlohmann::json(qp::platform::text_of_bytes(c.bytes)).dump());
  }
}

TEST(PlatformText, StringValues) {
  auto counter = std::make_shared<qp::doubles::LiveObjects>();
  EXPECT_EQ(qp::network::ns_string_value(nullptr), std::nullopt);
  EXPECT_EQ(qp::network::ns_string_value(qp::doubles::make_string(counter, "caf\xE9")),
            "caf\xC3\xA9");
  // An empty string counts as no value, just like null, so callers have a single absent case to
  // handle.
  EXPECT_EQ(qp::network::ns_string_value(qp::doubles::make_string(counter, "")), std::nullopt);
  EXPECT_EQ(qp::network::ns_string_value(qp::doubles::make_string(counter, "Home")), "Home");
  EXPECT_EQ(counter->live(), 0);
}

}  // namespace
