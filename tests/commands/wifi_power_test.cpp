// Wi-Fi power: the device walk over the hardware-port listing, the power
// output, and the networksetup runs.
#include "commands/wifi_power.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "doubles/error_json.hpp"
#include "doubles/fake_wifi_settings.hpp"
#include "doubles/test_ports.hpp"
#include "fake_program.hpp"

namespace qp {
namespace {

using qp::testing::FakeProgram;

// The walk looks for a line that starts with "Hardware Port:" and names Wi-Fi or AirPort, then
// takes the line right after it. If that line starts with "Device:", the rest, trimmed, is the
// answer; if not, the walk goes on below it.
TEST(WifiDeviceWalk, FindsTheDeviceOfTheWifiPort) {
  struct Case {
    // The name appears in failure messages only.
    const char* name;
    std::string listing;
    std::string device;
  };
  // The port's name is compared whole and without regard to case, so "Wi-Fi Direct" is passed over
  // and "WI-FI" matches. An empty device is still a find: in "blank device" the first port ends
  // the walk with "", and en0 further down is not reached.
  const Case cases[] = {
      {"plain", "Hardware Port: Wi-Fi\nDevice: en0\nEthernet Address: aa:bb", "en0"},
      {"airport", "Hardware Port: AirPort\nDevice: en1", "en1"},
      {"other cases", "Hardware Port: WI-FI\nDevice: en2", "en2"},
      {"airport lower case", "Hardware Port: airport\nDevice: en3", "en3"},
      {"earlier ports skipped",
       "Hardware Port: Wi-Fi Direct\nDevice: awdl0\n\nHardware Port: Thunderbolt Bridge\n"
       "Device: bridge0\n\nHardware Port: Wi-Fi\nDevice: en0\n",
       "en0"},
      {"port without device line, later one matches",
       "Hardware Port: Wi-Fi\nEthernet Address: 00:11\nHardware Port: Wi-Fi\nDevice: en5", "en5"},
      {"crlf", "Hardware Port: Wi-Fi\r\nDevice: en0\r\n", "en0"},
      {"repeated prefix", "Hardware Port:Hardware Port: Wi-Fi\nDevice: en6", "en6"},
      {"empty device", "Hardware Port: Wi-Fi\nDevice:", ""},
      {"blank device", "Hardware Port: Wi-Fi\nDevice:   \nHardware Port: Wi-Fi\nDevice: en0", ""},
      {"padded device", "Hardware Port:   Wi-Fi  \nDevice:\ten7  ", "en7"},
  };
  for (const auto& c : cases) {
    auto device = parse_wifi_device(c.listing);
    ASSERT_TRUE(device.has_value()) << c.name;
    EXPECT_EQ(*device, c.device) << c.name;
  }
}

TEST(WifiDeviceWalk, NoWifiPortWithDeviceIsAParseErrorCarryingTheListing) {
  // Unlike the port's name, the two line prefixes are case-sensitive and must stand at the very
  // start of the line.
  const std::string listings[] = {
      "",
      "Hardware Port: Ethernet\nDevice: en0",
      "Hardware Port: Wi-Fi Direct\nDevice: awdl0",
      "  Hardware Port: Wi-Fi\nDevice: en0",         // indented port line
      "Hardware Port: Wi-Fi\n Device: en0",          // indented device line
      "Hardware Port: Wi-Fi",                        // no next line
      "Hardware Port: Wi-Fi\nHardware Port: Wi-Fi",  // the taken line is not looked at again
      "hardware port: Wi-Fi\nDevice: en0",
      "Hardware Port: Wi-Fi\ndevice: en0",
  };
  for (const auto& listing : listings) {
    auto device = parse_wifi_device(listing);
    ASSERT_FALSE(device.has_value()) << listing;
    // The listing is attached unchanged, so for the empty one the message ends right after the
    // colon and space.
    EXPECT_EQ(fmt_command_error(device.error()),
              "could not parse output of `networksetup -listallhardwareports`: " + listing);
  }
}

TEST(AirportPower, OnlyTheEndOfTheTextCounts) {
  // The text before the last word is not checked, so a bare "On" is enough. The match is
  // case-sensitive and has to reach the end, which rules out "on" and "On.".
  EXPECT_EQ(parse_airport_power("Wi-Fi Power (en0): On"), true);
  EXPECT_EQ(parse_airport_power("Wi-Fi Power (en0): Off"), false);
  EXPECT_EQ(parse_airport_power("On"), true);
  for (const std::string output : {"Wi-Fi Power (en0): on", "On.", "", "Of"}) {
    auto power = parse_airport_power(output);
    ASSERT_FALSE(power.has_value()) << output;
    EXPECT_EQ(fmt_command_error(power.error()),
              "could not parse output of `networksetup -getairportpower`: " + output);
  }
}

class WifiCommands : public ::testing::Test {
 protected:
  // The commands are handed programs at each call, so the fake's path only has to be in place
  // before a test's first one.
  WifiCommands() { programs.networksetup = networksetup.path(); }
  FakeProgram networksetup;
  platform::ProgramPaths programs;
};

TEST_F(WifiCommands, GetWifiListsPortsThenAsksThePowerOfTheDevice) {
  // Answers are chosen by the first argument, since one command runs the program twice with
  // different needs. Ethernet's en1 comes first here, so taking the first device of the listing
  // would ask about the wrong one.
  networksetup.respond_to("-listallhardwareports",
                          "Hardware Port: Ethernet\nDevice: en1\n\nHardware Port: Wi-Fi\n"
                          "Device: en0\nEthernet Address: a0:b1\n");
  networksetup.respond_to("-getairportpower", "Wi-Fi Power (en0): On\n");
  EXPECT_EQ(get_wifi(programs), true);
  // The whole list is compared, so the order counts and an extra run would fail the test.
  EXPECT_EQ(networksetup.calls(), (std::vector<std::vector<std::string>>{
                                      {"-listallhardwareports"}, {"-getairportpower", "en0"}}));
}

TEST_F(WifiCommands, SetWifiOffRunsSetAirportPowerAndIgnoresOutput) {
  networksetup.respond_to("-listallhardwareports", "Hardware Port: Wi-Fi\nDevice: en0\n");
  // The text looks like a complaint but the exit status is 0, and only the status decides.
  networksetup.respond_to("-setairportpower", "some complaint\n");
  EXPECT_TRUE(set_wifi(programs, false).has_value());
  EXPECT_TRUE(set_wifi(programs, true).has_value());
  const auto calls = networksetup.calls();
  // Each set_wifi looks the device up again: calls 0 and 2 are the listings, 1 and 3 the
  // switching. Remembering the device between calls would change this count.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1], (std::vector<std::string>{"-setairportpower", "en0", "off"}));
  EXPECT_EQ(calls[3], (std::vector<std::string>{"-setairportpower", "en0", "on"}));
}

TEST_F(WifiCommands, EmptyDeviceIsPassedOnAsAnEmptyArgument) {
  networksetup.respond_to("-listallhardwareports", "Hardware Port: Wi-Fi\nDevice:\n");
  networksetup.respond_to("-getairportpower", "Off");
  EXPECT_EQ(get_wifi(programs), false);
  // The empty name stays in the argument list as an argument of its own; it is neither dropped nor
  // taken for a missing device.
  EXPECT_EQ(networksetup.calls().at(1), (std::vector<std::string>{"-getairportpower", ""}));
}

TEST_F(WifiCommands, NoDeviceStopsBeforeThePowerCall) {
  networksetup.respond_to("-listallhardwareports", "Hardware Port: Ethernet\nDevice: en0\n");
  auto power = get_wifi(programs);
  ASSERT_FALSE(power.has_value());
  // The listing ran well but held no Wi-Fi port, so the failure is one of parsing.
  EXPECT_EQ(command_error_kind(power.error()), "parse");
  auto set = set_wifi(programs, true);
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(networksetup.calls().size(), 2u);  // the two listings only
}

TEST_F(WifiCommands, FailingPowerQueryIsTheCommandError) {
  networksetup.respond_to("-listallhardwareports", "Hardware Port: Wi-Fi\nDevice: en0\n");
  // With nothing on standard error, the message below ends in the colon and space.
  networksetup.respond_to("-getairportpower", "", 1);
  auto power = get_wifi(programs);
  ASSERT_FALSE(power.has_value());
  EXPECT_EQ(fmt_command_error(power.error()),
            "`" + networksetup.path() + " -getairportpower en0` exited with status 1: ");
}

TEST(WifiOnThisMachine, MissingNetworksetupIsTheSpawnError) {
  const platform::ProgramPaths programs;
  // The skip must come before the calls: where networksetup exists, set_wifi would turn on the
  // machine's real Wi-Fi.
  if (access(programs.networksetup.c_str(), X_OK) == 0) GTEST_SKIP() << "networksetup exists";
  // All three need the port listing first, so they fail at the same start of the same program.
  for (auto error : {get_wifi(programs).error(), set_wifi(programs, true).error(),
                     wifi_device(programs).error()}) {
    EXPECT_EQ(fmt_command_error(error),
              "failed to spawn `/usr/sbin/networksetup`: No such file or directory (os error 2)");
  }
}

}  // namespace
}  // namespace qp

namespace qp {
namespace {

// Where the system keeps Wi-Fi settings in a service, networksetup is not run.
TEST(WifiPowerThroughService, ReadsAndSwitchesTheServicesPowerAndPassesFailuresOn) {
  doubles::TestPorts t;
  doubles::FakeWifiSettings settings;
  // With a path that cannot be started, any run of networksetup would show up as a spawn error, so
  // the successes below prove that the service was used.
  t.ports.programs.networksetup = "/nonexistent/networksetup";
  // Only the address is stored, so settings has to live as long as calls are made through t.
  t.ports.wifi_settings = &settings;
  // Both values are tried so that a fixed answer cannot pass.
  for (const bool powered : {true, false}) {
    settings.powered = powered;
    EXPECT_EQ(get_wifi(t.ports), powered);
  }
  ASSERT_TRUE(set_wifi(t.ports, true).has_value());
  ASSERT_TRUE(set_wifi(t.ports, false).has_value());
  EXPECT_EQ(settings.power_changes, (std::vector<bool>{true, false}));

  // From here the fake fails on reading and on switching alike, so the successful calls have to
  // come earlier.
  settings.failure = "no Wi-Fi device";
  for (const auto& error : {get_wifi(t.ports).error(), set_wifi(t.ports, true).error()}) {
    // Comparing parsed JSON leaves the order of the keys out of the test.
    EXPECT_EQ(doubles::error_json(error),
              nlohmann::json::parse(R"({"kind":"platform","message":"no Wi-Fi device"})"));
  }
}

}  // namespace
}  // namespace qp
