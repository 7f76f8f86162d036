// The Wi-Fi commands on NetworkManager, against python-dbusmock's template on
// a private bus: power, the current and the hidden network, scans, joins.
#include "platform/linux/network_manager_wifi.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "commands/capabilities.hpp"
#include "commands/wifi_power.hpp"
#include "doubles/error_json.hpp"
#include "doubles/test_ports.hpp"
#include "network/current_network.hpp"
#include "network/join.hpp"
#include "network/location.hpp"
#include "network/scan.hpp"
#include "network/wifi_interface.hpp"
#include "platform/linux/stand_ins.hpp"
#include "platform/network_manager_mock.hpp"
#include "support/test_daemons.hpp"

namespace qp {
namespace {

using platform::network_manager::NetworkManagerWifi;
using platform::network_manager::rssi_from_strength;
using testing::NetworkManagerMock;

// Drives the Wi-Fi commands in this process through Ports whose Wi-Fi side is a NetworkManagerWifi
// connected to a private mock bus, then checks the results and often the calls the mock recorded.
// The fixture holds the mock, the client and the ports. Its helpers put objects on the bus and
// return their paths, which later calls take as arguments; add_device comes first, since the
// others name its path. Tests of a NetworkManager that falls silent use a second client with the
// program's own limits, wait until it has answered once, and only then freeze the mock.
constexpr const char* kWireless = "org.freedesktop.NetworkManager.Device.Wireless";
constexpr std::uint32_t kSecurityNone = 0;
// Given as an access point's security, this makes a scan report the network as secure;
// kSecurityNone makes it report an open one.
constexpr std::uint32_t kSecurityPsk = 0x100;
constexpr std::uint32_t kDeviceDisconnected = 30;
constexpr std::uint32_t kActiveActivated = 2;

// Quotes a value as GVariant text for gdbus. Nothing is escaped, so the value must not contain an
// apostrophe or a backslash.
std::string text(const std::string& value) { return "'" + value + "'"; }

// A name NetworkManager holds as the bytes 63 61 66 e9: "caf" and an e with
// acute accent in Latin-1, which is not UTF-8. It reads as "café".
constexpr const char* kLatinCafe = "[byte 0x63, 0x61, 0x66, 0xe9]";
// The accented e is the single byte e9 in Latin-1 but the pair c3 a9 in UTF-8, so this name is one
// byte longer than the one above.
const std::string kCafe = "caf\xC3\xA9";

// Expected from clients that run under the program's own limits. A client made with kPatient would
// wait for kHangLimit instead.
const std::string kUnanswered = "NetworkManager did not answer within 2 s";

// Where the mock is to answer: limits that a busy machine never reaches, only
// a hang. The tests of a NetworkManager that does not answer keep the
// program's own.
const platform::network_manager::AnswerLimits kPatient{testing::kHangLimit, testing::kHangLimit,
                                                       testing::kHangLimit};

class NetworkManagerWifiTest : public ::testing::Test {
 protected:
  // Keeps the path in device_, which the helpers below put into their own calls, so a test calls
  // this before any of them.
  std::string add_device() {
    device_ = NetworkManagerMock::path_in(mock_.mock(
        "AddWiFiDevice",
        {text("wlan0"), text("wlan0"), "uint32 " + std::to_string(kDeviceDisconnected)}));
    return device_;
  }

  // The access point hangs on device_. Several may share one ssid as long as `name`, the mock's
  // name for the object, differs; strength is sent as a byte on NetworkManager's percent scale.
  std::string add_access_point(const std::string& name, const std::string& ssid, int strength,
                               std::uint32_t security) {
    return NetworkManagerMock::path_in(
        mock_.mock("AddAccessPoint",
                   {text(device_), text(name), text(ssid), text("00:11:22:33:44:55"), "uint32 2",
                    "uint32 2412", "uint32 54000", "byte " + std::to_string(strength),
                    "uint32 " + std::to_string(security)}));
  }

  // Stores a WPA-PSK profile without giving any key. The name goes in as text, so a name that is
  // not UTF-8 needs add_profile instead.
  std::string add_saved(const std::string& name, const std::string& ssid) {
    return NetworkManagerMock::path_in(
        mock_.mock("AddWiFiConnection", {text(device_), text(name), text(ssid), text("wpa-psk")}));
  }

  // Puts the device in the joined state directly, without going through the join command. A test
  // that calls it repeatedly passes a different `name` each time.
  void activate(const std::string& connection, const std::string& access_point,
                const std::string& name = "current") {
    mock_.mock("AddActiveConnection", {"['" + device_ + "']", text(connection), text(access_point),
                                       text(name), "uint32 " + std::to_string(kActiveActivated)});
  }

  // Sets access point properties, given as GVariant text ("{'Flags': <uint32 1>}").
  void update_access_point(const std::string& access_point, const std::string& properties) {
    mock_.call(access_point, std::string(NetworkManagerMock::kMock) + ".UpdateProperties",
               {"org.freedesktop.NetworkManager.AccessPoint", properties});
  }

  // A saved Wi-Fi profile whose name is `ssid_bytes` (GVariant text of an ay).
  std::string add_profile(const std::string& id, const std::string& ssid_bytes, bool hidden) {
    // Shared by all tests of the process, so no two profiles get the same uuid. Counting from 10
    // keeps the suffix at two digits and the last group at its twelve characters: the first
    // profile ends in 5e10, the second in 5e11. That holds for 90 profiles.
    static int uuids = 0;
    const std::string uuid = "7d1d3a4e-0f51-4b6e-9d4e-1c2b3a4d5e" + std::to_string(10 + uuids++);
    // Goes through NetworkManager's own AddConnection because the ssid must arrive as raw bytes.
    // The @ay in front gives the list its type, without which an empty one, [], would have none.
    return NetworkManagerMock::path_in(mock_.call(
        "/org/freedesktop/NetworkManager/Settings",
        "org.freedesktop.NetworkManager.Settings.AddConnection",
        {"{'connection': {'id': <'" + id + "'>, 'type': <'802-11-wireless'>, 'uuid': <'" + uuid +
         "'>}, '802-11-wireless': {'ssid': <@ay " + ssid_bytes + ">, 'hidden': <" +
         (hidden ? "true" : "false") + ">}}"}));
  }

  // The log as gdbus prints it: one entry per call with its time and arguments. Tests search this
  // text for a path or a setting, since the times differ from run to run.
  std::string manager_calls(const std::string& method) const {
    return mock_.mock("GetMethodCalls", {text(method)});
  }

  // Only Wi-Fi, its settings and the location come from the Linux platform code; the rest are the
  // doubles. The result keeps a pointer to the settings of `wifi`, so `wifi` has to outlive it.
  platform::Ports ports_on(NetworkManagerWifi& wifi) {
    return {
        // networksetup must not be needed where NetworkManager answers
        .programs = {.osascript = "/nonexistent/osascript",
                     .networksetup = "/nonexistent/networksetup"},
        .sound = doubles_.ports.sound,
        .brightness = doubles_.ports.brightness,
        .memory = doubles_.ports.memory,
        .processes = doubles_.ports.processes,
        .wifi = wifi.framework(),
        .location = platform::linux_stand_in::location(),
        .workspace = doubles_.ports.workspace,
        .sharing = doubles_.ports.sharing,
        .wifi_settings = &wifi.settings(),
    };
  }

  // The order of these members matters. The client needs the mock's address, and ports_ is built
  // from the client and the doubles, so each must be constructed before the next uses it.
  // Destruction runs backwards, which lets the client go while its bus is still there.
  NetworkManagerMock mock_;
  NetworkManagerWifi wifi_{mock_.address(), kPatient};
  doubles::TestPorts doubles_;
  platform::Ports ports_ = ports_on(wifi_);
  // Empty until add_device has run.
  std::string device_;
};

// The scale is strength * 0.6 - 100, rounded to the nearest whole number: 33 gives -80.2 and so
// -80, 1 gives -99.4 and so -99. A strength above 100 counts as 100, which is why 255 ends at -40.
TEST(RssiFromStrength, InvertsNetworkManagersPercentScale) {
  const struct {
    std::uint8_t strength;
    std::int64_t rssi;
  } cases[] = {{0, -100}, {1, -99},  {33, -80},  {50, -70},
               {80, -52}, {90, -46}, {100, -40}, {255, -40}};
  // The unary plus turns the uint8_t into an int, so a failure prints the number and not a
  // character.
  for (const auto& c : cases) EXPECT_EQ(rssi_from_strength(c.strength), c.rssi) << +c.strength;
}

TEST(UngatedLocation, ReportsThePermissionGranted) {
  EXPECT_EQ(network::location_status(platform::linux_stand_in::location()),
            network::LocationStatus::Granted);
}

TEST_F(NetworkManagerWifiTest, PowerIsReadAndSwitchedThroughWirelessEnabled) {
  add_device();
  EXPECT_EQ(get_wifi(ports_), true);
  ASSERT_TRUE(set_wifi(ports_, false).has_value());
  // Asks the mock itself, past the client. A client that only remembered the value it was told to
  // set would satisfy get_wifi but not this.
  EXPECT_NE(mock_
                .property(NetworkManagerMock::kManager, "org.freedesktop.NetworkManager",
                          "WirelessEnabled")
                .find("false"),
            std::string::npos);
  EXPECT_EQ(get_wifi(ports_), false);
  ASSERT_TRUE(set_wifi(ports_, true).has_value());
  EXPECT_EQ(get_wifi(ports_), true);
}

TEST_F(NetworkManagerWifiTest, WithoutAWifiDeviceNothingIsNative) {
  // NetworkManager is running and answers here; it just has no device. That is an error of its
  // own, distinct from a NetworkManager that is silent or absent.
  const auto power = get_wifi(ports_);
  ASSERT_FALSE(power.has_value());
  EXPECT_EQ(doubles::error_json(power.error()),
            nlohmann::json::parse(R"({"kind":"platform","message":"no Wi-Fi device"})"));
  EXPECT_FALSE(set_wifi(ports_, true).has_value());
  const auto interface = network::wifi_interface(ports_);
  ASSERT_FALSE(interface.has_value());
  // The interface lookup words the same lack differently from get_wifi, so the two messages are
  // checked separately.
  EXPECT_EQ(fmt_command_error(interface.error()), "no Wi-Fi interface");
}

TEST_F(NetworkManagerWifiTest, WithoutNetworkManagerWifiIsUnsupported) {
  // Nothing listens on this path. Constructing the client must still succeed; the missing bus
  // shows only when something is asked of it, as a null client class and a failed power reading.
  NetworkManagerWifi absent(std::string("unix:path=/nonexistent/bus"));
  EXPECT_EQ(absent.framework().find_client_class(), nullptr);
  EXPECT_FALSE(absent.settings().power().has_value());
}

TEST_F(NetworkManagerWifiTest, CurrentNetworkIsTheActiveAccessPointsName) {
  add_device();
  const auto home = add_access_point("home", "Home", 80, kSecurityPsk);
  // A device that is not joined gives no name and hidden false. The pair with hidden true is kept
  // for a network that is joined but has no known name.
  EXPECT_EQ(network::get_network(ports_), (network::NetworkStatus{std::nullopt, false}));
  activate(add_saved("home", "Home"), home);
  EXPECT_EQ(network::get_network(ports_), (network::NetworkStatus{"Home", false}));
  auto interface = network::wifi_interface(ports_);
  ASSERT_TRUE(interface.has_value());
  // The access point's strength of 80 on the rssi scale: 80 * 0.6 - 100.
  EXPECT_EQ((*interface)->rssi_value(), -52);
}

TEST_F(NetworkManagerWifiTest, AHiddenNetworkIsReportedByTheNameNetworkManagerKnows) {
  add_device();
  const struct {
    const char* broadcast;  // the access point's Ssid
    const char* known;      // the joined profile's ssid bytes
    // The profile is marked hidden in every row, yet that alone does not make the status hidden.
    // Either source of the name is enough for {"Secret", false}; only when both are empty does
    // hidden become true.
    network::NetworkStatus expected;
  } cases[] = {
      {"Secret", "[byte 0x53, 0x65, 0x63, 0x72, 0x65, 0x74]", {"Secret", false}},
      // the access point broadcasts no name
      {"", "[byte 0x53, 0x65, 0x63, 0x72, 0x65, 0x74]", {"Secret", false}},
      {"", "[]", {std::nullopt, true}},  // no name anywhere
  };
  int n = 0;
  for (const auto& c : cases) {
    // Objects of earlier rounds stay in the mock, so each round names its own access point,
    // profile and active connection, as hidden0, hidden1 and hidden2.
    const std::string id = "hidden" + std::to_string(n++);
    const auto ap = add_access_point(id, c.broadcast, 70, kSecurityPsk);
    activate(add_profile(id, c.known, /*hidden=*/true), ap, id);
    EXPECT_EQ(network::get_network(ports_), c.expected) << c.broadcast << " / " << c.known;
  }
}

TEST_F(NetworkManagerWifiTest, ANameThatIsNotUtf8IsReadOneWayAndJoinedByWhatTheScanGave) {
  add_device();
  const auto ap = add_access_point("cafe", "placeholder", 70, kSecurityPsk);
  update_access_point(ap, std::string("{'Ssid': <@ay ") + kLatinCafe + ">}");
  const auto saved = add_profile("cafe", kLatinCafe, /*hidden=*/false);
  activate(saved, ap);

  const auto status = network::get_network(ports_);
  ASSERT_TRUE(status.has_value()) << fmt_command_error(status.error());
  // Dumping to JSON is part of the check: nlohmann::json throws on a string that is not UTF-8, so
  // the raw Latin-1 bytes could not get through here.
  EXPECT_EQ(status->to_json().dump(), "{\"ssid\":\"" + kCafe + "\",\"hidden\":false}");

  const auto scanned = network::scan_networks_blocking(ports_);
  ASSERT_TRUE(scanned.has_value()) << fmt_command_error(scanned.error());
  // Strength 70 gives 70 * 0.6 - 100 = -58. The last true says the network is saved, which needs
  // the profile's bytes and the access point's to be read to the same name.
  EXPECT_EQ(*scanned, (std::vector<network::WifiNetwork>{{kCafe, true, -58, true}}));

  // The name is passed as the scan gave it, in UTF-8, and has to lead back to the profile that
  // holds the Latin-1 bytes. No password is given, so that profile is the one to activate.
  const auto joined = network::join_network_blocking(ports_, kCafe, std::nullopt);
  ASSERT_TRUE(joined.has_value()) << fmt_command_error(joined.error());
  const auto calls = manager_calls("ActivateConnection");
  EXPECT_NE(calls.find(saved), std::string::npos) << calls;
}

TEST_F(NetworkManagerWifiTest, ANewProfileForANameThatIsNotUtf8CarriesItsBytes) {
  add_device();
  const auto ap = add_access_point("cafe", "placeholder", 70, kSecurityPsk);
  update_access_point(ap, std::string("{'Ssid': <@ay ") + kLatinCafe + ">}");
  // The template finds access points by a UTF-8 name; this one keeps the
  // profile as it is given and activates it on the access point named.
  mock_.replace_method(
      NetworkManagerMock::kManager, "org.freedesktop.NetworkManager", "AddAndActivateConnection",
      "a{sa{sv}}oo", "oo",
      "settings = dict(args[0])\n"
      "settings['connection'] = dbus.Dictionary({'id': 'made', 'type': '802-11-wireless'},"
      " signature='sv')\n"
      "connection = self.SettingsAddConnection(settings)\n"
      "ret = (connection, self.AddActiveConnection([args[1]], connection, args[2], 'made',"
      " dbus.UInt32(2)))\n");
  const auto joined = network::join_network_blocking(ports_, kCafe, "correct horse");
  ASSERT_TRUE(joined.has_value()) << fmt_command_error(joined.error());
  // The request must carry the four bytes the access point broadcasts. Sending the UTF-8 text back
  // would make it five, 63 61 66 c3 a9, which is the name of a different network.
  const auto calls = manager_calls("AddAndActivateConnection");
  EXPECT_NE(calls.find(std::string("'ssid': <") + kLatinCafe + ">"), std::string::npos) << calls;
}

TEST_F(NetworkManagerWifiTest, SecurityComesFromThePrivacyFlagAndTheWpaAndRsnFlags) {
  add_device();
  const struct {
    const char* name;
    std::uint32_t flags, wpa, rsn;
    bool secure;
  } cases[] = {
      {"Open", 0, 0, 0, false},
      {"Wep", 1, 0, 0, true},  // privacy without WPA: WEP
      {"Wpa", 1, 0x100, 0, true},
      {"Rsn", 1, 0, 0x100, true},
  };
  for (const auto& c : cases) {
    // The security given here does not matter, since all three flag properties are set outright
    // just below.
    const auto ap = add_access_point(c.name, c.name, 60, kSecurityNone);
    update_access_point(ap, "{'Flags': <uint32 " + std::to_string(c.flags) +
                                ">, 'WpaFlags': <uint32 " + std::to_string(c.wpa) +
                                ">, 'RsnFlags': <uint32 " + std::to_string(c.rsn) + ">}");
  }
  const auto scanned = network::scan_networks_blocking(ports_);
  ASSERT_TRUE(scanned.has_value()) << fmt_command_error(scanned.error());
  std::map<std::string, bool> secure;
  // All four have strength 60, so their order in the scan says nothing; the results are looked up
  // by name instead.
  for (const auto& found : *scanned) secure[found.ssid] = found.secure;
  // at() throws for a name the scan left out, so a missing network fails the test and does not
  // pass as an open one.
  for (const auto& c : cases) EXPECT_EQ(secure.at(c.name), c.secure) << c.name;
}

TEST_F(NetworkManagerWifiTest, ASilentNetworkManagerIsReportedAsSuchByEveryCommand) {
  add_device();
  const auto home = add_access_point("home", "Home", 80, kSecurityPsk);
  activate(add_saved("home", "Home"), home);
  // The program's own limits. Once one reading has been answered within
  // them, the connection is made and what follows the freeze can only go
  // unanswered; on a busy machine the first readings may not be.
  NetworkManagerWifi wifi(mock_.address());
  // Built on the local client. The fixture's ports_ would wait for kHangLimit on every command
  // once the mock is frozen.
  const platform::Ports ports = ports_on(wifi);
  ASSERT_TRUE(testing::wait_until([&] {
    return network::get_network(ports) == network::NetworkStatus{"Home", false};
  }));
  mock_.freeze();

  const nlohmann::json unanswered{{"kind", "platform"}, {"message", kUnanswered}};
  const auto power = get_wifi(ports);
  ASSERT_FALSE(power.has_value());
  EXPECT_EQ(doubles::error_json(power.error()), unanswered);
  // Writing is held to the same rule as reading: a switch that was not acknowledged is reported as
  // a failure, not assumed to have worked.
  const auto switched = set_wifi(ports, false);
  ASSERT_FALSE(switched.has_value());
  EXPECT_EQ(doubles::error_json(switched.error()), unanswered);
  const auto status = network::get_network(ports);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(doubles::error_json(status.error()), unanswered);
  const auto scanned = network::scan_networks_blocking(ports);
  ASSERT_FALSE(scanned.has_value());
  EXPECT_EQ(doubles::error_json(scanned.error()), unanswered);

  // The probe returns a plain value, not an error, so the silence has to show in its two failed
  // flags.
  const auto capabilities = probe_capabilities(
      system_probes(ports, [&ports] { return network::wifi_interface(ports).has_value(); }));
  EXPECT_TRUE(capabilities.wifi_failed);
  EXPECT_TRUE(capabilities.network_failed);
}

TEST(NetworkManagerOnASilentBus, TheBusThatDoesNotAnswerIsReported) {
  // Here the bus itself is silent, not a NetworkManager behind a working bus. The message below
  // names the bus for that reason, unlike kUnanswered.
  const testing::SilentListener bus;
  NetworkManagerWifi wifi("unix:path=" + bus.path());
  EXPECT_EQ(wifi.framework().find_client_class(), nullptr);
  EXPECT_EQ(wifi.settings().power(),
            std::unexpected(std::string("NetworkManager: the bus did not answer within 2 s")));
}

TEST_F(NetworkManagerWifiTest, ReadingsOfAnInterfaceThatStopsBeingAnsweredAreNoAnswer) {
  add_device();
  const auto home = add_access_point("home", "Home", 80, kSecurityPsk);
  activate(add_saved("home", "Home"), home);
  // With the program's own limits: an interface whose readings were answered
  // within them (on a busy machine the first may not be), then the freeze.
  NetworkManagerWifi wifi(mock_.address());
  const platform::Ports ports = ports_on(wifi);
  auto interface = network::wifi_interface(ports);
  // The interface is fetched anew on each try, so the one kept afterwards is one whose name was
  // read without a failure.
  ASSERT_TRUE(testing::wait_until([&] {
    interface = network::wifi_interface(ports);
    return interface.has_value() && (*interface)->ssid() != nullptr &&
           (*interface)->system_failure() == std::nullopt;
  }));
  mock_.freeze();
  // The interface object outlives the answers: the pointer stays usable, and its readings fall
  // back to null and 0. A null name alone could also mean not joined, so system_failure has to
  // tell the two apart.
  EXPECT_EQ((*interface)->ssid(), nullptr);
  EXPECT_EQ((*interface)->system_failure(), kUnanswered);
  // The strength scale runs from -100 to -40, so 0 cannot be confused with a real reading.
  EXPECT_EQ((*interface)->rssi_value(), 0);
}

// NetworkManager answering with a value of another type than its interface's:
// each command that reads it fails saying what was read, never with an
// exception or a silent default.
enum class Reading { kNetwork, kPower, kScan };

// One row of the table below. The test joins "Home", applies `fault`, runs the command that
// `reading` selects and expects exactly `message` as its error.
struct WrongType {
  // Becomes the end of the test's name, so it must be unique in the table and made of letters,
  // digits and underscores only, as GoogleTest requires.
  const char* name;
  // Breaks one answer of a mock whose device is joined to "Home".
  std::function<void(NetworkManagerMock&, const std::string& device,
                     const std::string& access_point)>
      fault;
  // Has to be a command that reads the broken value; any other would succeed and the test would
  // find no error.
  Reading reading;
  std::string message;
};

// Uses the standard Properties.Set call. The value is GVariant text in angle brackets, such as
// <'yes'>, because a property travels as a variant.
void set_property(NetworkManagerMock& mock, const std::string& path, const char* interface,
                  const char* name, const std::string& value) {
  mock.call(path, "org.freedesktop.DBus.Properties.Set", {interface, name, value});
}

constexpr const char* kDevice = "org.freedesktop.NetworkManager.Device";
constexpr const char* kAccessPoint = "org.freedesktop.NetworkManager.AccessPoint";

// The joined access point broadcasts no name, so the name is read through the
// active connection and its profile.
void hide_name(NetworkManagerMock& mock, const std::string& access_point) {
  mock.call(access_point, std::string(NetworkManagerMock::kMock) + ".UpdateProperties",
            {kAccessPoint, "{'Ssid': <@ay []>}"});
}

std::string active_connection_of(NetworkManagerMock& mock, const std::string& device) {
  // The answer wraps the path in a variant, but path_in still works: it takes the text from the
  // first slash to the next quote. The property must still hold a path, so this runs before any
  // fault that replaces it.
  return NetworkManagerMock::path_in(mock.property(device, kDevice, "ActiveConnection"));
}

void update(NetworkManagerMock& mock, const std::string& access_point,
            const std::string& properties) {
  mock.call(access_point, std::string(NetworkManagerMock::kMock) + ".UpdateProperties",
            {kAccessPoint, properties});
}

const WrongType kWrongTypes[] = {
    {"ActiveAccessPoint",
     [](auto& mock, auto& device, auto&) {
       mock.call(device, std::string(NetworkManagerMock::kMock) + ".AddProperty",
                 {kWireless, "ActiveAccessPoint", "<uint32 7>"});
     },
     Reading::kNetwork,
     "NetworkManager: ActiveAccessPoint is a uint32 (u), not an object path (o)"},
    {"ActiveConnection",
     [](auto& mock, auto& device, auto& ap) {
       // While the access point broadcasts a name the command has no need of ActiveConnection, and
       // the fault would go unnoticed.
       hide_name(mock, ap);
       set_property(mock, device, kDevice, "ActiveConnection", "<'current'>");
     },
     Reading::kNetwork, "NetworkManager: ActiveConnection is a string (s), not an object path (o)"},
    {"Connection",
     [](auto& mock, auto& device, auto& ap) {
       hide_name(mock, ap);
       // Breaks the chain one step later than the row above: ActiveConnection still leads to an
       // object, but that object's link to the profile is a number.
       set_property(mock, active_connection_of(mock, device),
                    "org.freedesktop.NetworkManager.Connection.Active", "Connection", "<int64 3>");
     },
     Reading::kNetwork, "NetworkManager: Connection is an int64 (x), not an object path (o)"},
    {"WirelessEnabled",
     [](auto& mock, auto&, auto&) {
       set_property(mock, NetworkManagerMock::kManager, "org.freedesktop.NetworkManager",
                    "WirelessEnabled", "<'yes'>");
     },
     Reading::kPower, "NetworkManager: WirelessEnabled is a string (s), not a boolean (b)"},
    {"WirelessEnabledOfTheInterface",
     [](auto& mock, auto&, auto&) {
       // The same property as in the row above, read this time on the way to the network status. A
       // byte of 1 could pass for true if it were converted, and must be refused.
       set_property(mock, NetworkManagerMock::kManager, "org.freedesktop.NetworkManager",
                    "WirelessEnabled", "<byte 1>");
     },
     Reading::kNetwork, "NetworkManager: WirelessEnabled is a byte (y), not a boolean (b)"},
    {"DeviceType",
     [](auto& mock, auto& device, auto&) {
       // The type is what tells a Wi-Fi device from others, so even the power command fails when
       // it cannot be read.
       set_property(mock, device, kDevice, "DeviceType", "<'wifi'>");
     },
     Reading::kPower, "NetworkManager: DeviceType is a string (s), not a uint32 (u)"},
    {"Ssid", [](auto& mock, auto&, auto& ap) { update(mock, ap, "{'Ssid': <'Home'>}"); },
     Reading::kNetwork, "NetworkManager: Ssid is a string (s), not a byte string (ay)"},
    {"Strength", [](auto& mock, auto&, auto& ap) { update(mock, ap, "{'Strength': <uint32 80>}"); },
     Reading::kNetwork, "NetworkManager: Strength is a uint32 (u), not a byte (y)"},
    {"Flags", [](auto& mock, auto&, auto& ap) { update(mock, ap, "{'Flags': <'privacy'>}"); },
     Reading::kScan, "scan failed: NetworkManager: Flags is a string (s), not a uint32 (u) (0)"},
    {"LastScan",
     [](auto& mock, auto& device, auto&) {
       mock.call(device, std::string(NetworkManagerMock::kMock) + ".AddProperty",
                 {kWireless, "LastScan", "<'a minute ago'>"});
     },
     Reading::kScan, "scan failed: NetworkManager: LastScan is a string (s), not an int64 (x) (0)"},
    {"GetAllAccessPoints",
     [](auto& mock, auto& device, auto&) {
       // The replacement declares its result as a list of strings. The check is on the type of the
       // whole answer, before any element is used as a path.
       mock.replace_method(device, kWireless, "GetAllAccessPoints", "", "as", "ret = ['home']");
     },
     Reading::kScan,
     "scan failed: NetworkManager: the answer to GetAllAccessPoints is a list of strings (as), "
     "not a list of object paths (ao) (0)"},
    {"DevicePathThatDoesNotExist",
     [](auto& mock, auto&, auto&) {
       // The type is right this time, but no object exists at that path. Such a device is passed
       // over, which leaves none, and the error is the one for a machine without Wi-Fi.
       mock.replace_method(NetworkManagerMock::kManager, "org.freedesktop.NetworkManager",
                           "GetDevices", "", "ao",
                           "ret = [dbus.ObjectPath('/org/freedesktop/NetworkManager/Devices/99')]");
     },
     Reading::kPower, "no Wi-Fi device"},
};

// GoogleTest finds this by its name and uses it to print the parameter; otherwise it would show
// the struct as raw bytes.
void PrintTo(const WrongType& wrong, std::ostream* out) { *out << wrong.name; }

class NetworkManagerWrongTypeTest : public NetworkManagerWifiTest,
                                    public ::testing::WithParamInterface<WrongType> {};

TEST_P(NetworkManagerWrongTypeTest, IsACommandErrorThatNamesWhatWasRead) {
  add_device();
  const auto home = add_access_point("home", "Home", 80, kSecurityPsk);
  activate(add_saved("home", "Home"), home);
  // Shows that the mock answers properly before the fault, so an error after it comes from the
  // fault.
  ASSERT_EQ(network::get_network(ports_), (network::NetworkStatus{"Home", false}));
  GetParam().fault(mock_, device_, home);

  // The three commands return different result types; only their error type is common, so that is
  // what gets carried out of the switch.
  std::optional<CommandError> error;
  switch (GetParam().reading) {
    case Reading::kNetwork:
      if (auto read = network::get_network(ports_); !read) error = read.error();
      break;
    case Reading::kPower:
      if (auto read = get_wifi(ports_); !read) error = read.error();
      break;
    case Reading::kScan:
      if (auto read = network::scan_networks_blocking(ports_); !read) error = read.error();
      break;
  }
  ASSERT_TRUE(error.has_value());
  // The kind is platform in every row, also for scans, whose message has the prefix "scan failed:"
  // and the suffix "(0)".
  EXPECT_EQ(doubles::error_json(*error),
            (nlohmann::json{{"kind", "platform"}, {"message", GetParam().message}}));
}

INSTANTIATE_TEST_SUITE_P(Answers, NetworkManagerWrongTypeTest, ::testing::ValuesIn(kWrongTypes),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(NetworkManagerWifiTest, AScanWaitsForAFreshOneAndKeepsTheStrongestPerName) {
  add_device();
  add_access_point("home_weak", "Home", 40, kSecurityPsk);
  add_access_point("home_strong", "Home", 90, kSecurityNone);
  // As strong as home_strong but secured. Home is expected as open below, so an access point of
  // equal strength must not replace the one already kept.
  add_access_point("home_equal", "Home", 90, kSecurityPsk);
  add_access_point("cafe", "Cafe", 60, kSecurityPsk);
  // The strongest of all, yet absent from the expected list, because it has no name to show or
  // join by.
  add_access_point("unnamed", "", 99, kSecurityNone);
  add_saved("cafe", "Cafe");
  // The mock's scan takes a while and finds one more network, as a real one
  // does: a scan that does not wait for LastScan to move misses it.
  mock_.call(device_, std::string(NetworkManagerMock::kMock) + ".AddProperty",
             {kWireless, "LastScan", "<int64 100>"});
  // RequestScan returns at once and `finish` runs 300 ms later. It adds the access point before it
  // moves LastScan from 100 to 200, so a client that waits for the change is sure to find Late.
  // The default argument holds on to the device after the method has returned, and returning False
  // keeps the timer from repeating.
  mock_.replace_method(device_, kWireless, "RequestScan", "a{sv}", "",
                       "from gi.repository import GLib\n"
                       "def finish(device=self):\n"
                       "    objects['/org/freedesktop/NetworkManager'].AddAccessPoint(\n"
                       "        device.path, 'late', 'Late', '00:11:22:33:44:66', 2, 2412, 54000,\n"
                       "        75, 0)\n"
                       "    device.Set('" +
                           std::string(kWireless) +
                           "', 'LastScan', dbus.Int64(200))\n"
                           "    return False\n"
                           "GLib.timeout_add(300, finish)\n");

  const auto scanned = network::scan_networks_blocking(ports_);
  ASSERT_TRUE(scanned.has_value()) << fmt_command_error(scanned.error());
  // Strongest first: 90 gives -46, 75 gives -55 and 60 gives -64. Cafe is the only one with a
  // saved profile.
  const std::vector<network::WifiNetwork> expected{
      {"Home", false, -46, false},
      {"Late", false, -55, false},
      {"Cafe", true, -64, true},
  };
  EXPECT_EQ(*scanned, expected);
}

TEST_F(NetworkManagerWifiTest, AScanOfHiddenNetworksOnlyFindsNoNamedOne) {
  add_device();
  add_access_point("hidden_open", "", 80, kSecurityNone);
  add_access_point("hidden_secured", "", 50, kSecurityPsk);
  const auto scanned = network::scan_networks_blocking(ports_);
  ASSERT_TRUE(scanned.has_value()) << fmt_command_error(scanned.error());
  // Finding no named network is a success with an empty list, not an error.
  EXPECT_EQ(*scanned, std::vector<network::WifiNetwork>{});
}

TEST_F(NetworkManagerWifiTest, JoiningAnOpenNetworkActivatesANewConnection) {
  add_device();
  add_access_point("open", "Open", 50, kSecurityNone);
  ASSERT_TRUE(network::join_network_blocking(ports_, "Open", std::nullopt).has_value());
  EXPECT_EQ(network::get_network(ports_), (network::NetworkStatus{"Open", false}));
  // An open network's profile must have no security section at all, so the word may not appear
  // anywhere in the recorded call.
  EXPECT_EQ(manager_calls("AddAndActivateConnection").find("802-11-wireless-security"),
            std::string::npos);
}

TEST_F(NetworkManagerWifiTest, JoiningASecuredNetworkSendsTheKeyToTheStrongestAccessPoint) {
  add_device();
  // Added before the near one, so that taking the first match instead of the strongest would be
  // caught.
  add_access_point("home_far", "Home", 30, kSecurityPsk);
  const auto near = add_access_point("home_near", "Home", 85, kSecurityPsk);
  ASSERT_TRUE(network::join_network_blocking(ports_, "Home", "correct horse").has_value());
  const auto calls = manager_calls("AddAndActivateConnection");
  EXPECT_NE(calls.find("'key-mgmt': <'wpa-psk'>"), std::string::npos) << calls;
  EXPECT_NE(calls.find("'psk': <'correct horse'>"), std::string::npos) << calls;
  // The access point's path is an argument of the call, so its presence shows which of the two was
  // chosen.
  EXPECT_NE(calls.find(near), std::string::npos) << calls;
  EXPECT_EQ(network::get_network(ports_), (network::NetworkStatus{"Home", false}));
}

TEST_F(NetworkManagerWifiTest, ASavedNetworkIsActivatedWithoutAPassword) {
  add_device();
  const auto ap = add_access_point("home", "Home", 60, kSecurityPsk);
  const auto saved = add_saved("home_profile", "Home");
  ASSERT_TRUE(network::join_network_blocking(ports_, "Home", std::nullopt).has_value());
  const auto calls = manager_calls("ActivateConnection");
  EXPECT_NE(calls.find(saved), std::string::npos) << calls;
  EXPECT_NE(calls.find(ap), std::string::npos) << calls;
  // Checks that no second profile was made: this access point does not appear in any call that
  // would create one.
  EXPECT_EQ(manager_calls("AddAndActivateConnection").find(ap), std::string::npos);
}

// A saved profile for "Home" whose secret NetworkManager keeps as "old horse".
class SavedProfileTest : public NetworkManagerWifiTest {
 protected:
  void SetUp() override {
    add_device();
    access_point_ = add_access_point("home", "Home", 60, kSecurityPsk);
    saved_ = add_saved("home_profile", "Home");
    // GetSettings leaves the secrets out, as NetworkManager's does; they are
    // told by GetSecrets.
    mock_.replace_method(saved_, kConnection, "GetSecrets", "s", "a{sa{sv}}",
                         "ret = {'802-11-wireless-security': {'psk': 'old horse'}}");
  }

  std::string saved_settings() const { return mock_.call(saved_, kConnectionGetSettings, {}); }
  // The paths of all saved profiles as text. Comparing it before and after a join shows whether
  // one was added or removed.
  std::string profiles() const {
    return mock_.call("/org/freedesktop/NetworkManager/Settings",
                      "org.freedesktop.NetworkManager.Settings.ListConnections", {});
  }

  static constexpr const char* kConnection = "org.freedesktop.NetworkManager.Settings.Connection";
  static constexpr const char* kConnectionGetSettings =
      "org.freedesktop.NetworkManager.Settings.Connection.GetSettings";
  std::string access_point_;
  std::string saved_;
};

TEST_F(SavedProfileTest, APasswordForASavedNetworkUpdatesItsSecretAndActivatesIt) {
  const std::string before = profiles();
  const auto joined = network::join_network_blocking(ports_, "Home", "correct horse");
  ASSERT_TRUE(joined.has_value()) << fmt_command_error(joined.error());

  EXPECT_EQ(profiles(), before) << "no second profile for the same network";
  // The text gdbus prints for an empty log, so this says the call was not made even once.
  EXPECT_EQ(manager_calls("AddAndActivateConnection"), "(@a(tav) [],)\n");
  const auto activations = manager_calls("ActivateConnection");
  EXPECT_NE(activations.find(saved_), std::string::npos) << activations;
  EXPECT_NE(activations.find(access_point_), std::string::npos) << activations;
  const auto settings = saved_settings();
  EXPECT_NE(settings.find("'psk': <'correct horse'>"), std::string::npos) << settings;
  // Writing the new key must not lose the rest of the security section, so the key management is
  // checked along with it.
  EXPECT_NE(settings.find("'key-mgmt': <'wpa-psk'>"), std::string::npos) << settings;
  EXPECT_EQ(network::get_network(ports_), (network::NetworkStatus{"Home", false}));
}

TEST_F(SavedProfileTest, ARefusedPasswordLeavesTheSavedProfileWithItsOldSecret) {
  // As NetworkManager does with a wrong key: the attempt ends deactivated and
  // the device gives the reason.
  mock_.replace_method(
      NetworkManagerMock::kManager, "org.freedesktop.NetworkManager", "ActivateConnection", "ooo",
      "o",
      "active = self.activate_connection(self, args[0], args[1], args[2])\n"
      "objects[active].Set('org.freedesktop.NetworkManager.Connection.Active', 'State',"
      " dbus.UInt32(4))\n"
      "objects[args[1]].Set('org.freedesktop.NetworkManager.Device', 'StateReason',"
      " (dbus.UInt32(120), dbus.UInt32(7)))\n"
      "ret = active\n");
  const std::string before = profiles();
  // The activation call itself succeeds and returns a path. The refusal is visible only in the
  // connection's State and the device's StateReason, so the join has to follow those to learn of
  // it.
  const auto joined = network::join_network_blocking(ports_, "Home", "wrong horse");
  ASSERT_FALSE(joined.has_value());
  EXPECT_EQ(fmt_command_error(joined.error()),
            "could not join Home: the password was not accepted (7)");
  // The profile was there before the attempt, so a failed join has to leave it in place. Only a
  // profile the join made itself is removed, as the next test checks.
  EXPECT_EQ(profiles(), before);
  const auto settings = saved_settings();
  // The mock's settings held no key at first; "old horse" was available from GetSecrets alone.
  // Finding it here means the join fetched the old secret and wrote it back after the refusal.
  EXPECT_NE(settings.find("'psk': <'old horse'>"), std::string::npos) << settings;
}

TEST_F(NetworkManagerWifiTest, AFailedJoinSaysWhyAndItsProfileIsRemoved) {
  add_device();
  add_access_point("home", "Home", 60, kSecurityPsk);
  const struct {
    // Goes in as the second number of the StateReason pair and comes back in parentheses at the
    // end of the message. Reasons 7 and 8 share one wording, and 9 gets the general one.
    std::uint32_t reason;  // the device's state reason after the attempt
    std::string message;
  } cases[] = {
      {7, "could not join Home: the password was not accepted (7)"},  // no secrets
      {8, "could not join Home: the password was not accepted (8)"},  // supplicant disconnect
      {53, "could not join Home: the network was not found (53)"},
      {9, "could not join Home: the connection failed (9)"},
  };
  // All rounds share one mock. Each replaces the method again with its own reason, and a profile
  // left behind by one round would show up in the next one's list.
  for (const auto& c : cases) {
    // As NetworkManager does with a wrong key: the attempt ends deactivated and
    // the device gives the reason.
    mock_.replace_method(
        NetworkManagerMock::kManager, "org.freedesktop.NetworkManager", "AddAndActivateConnection",
        "a{sa{sv}}oo", "oo",
        "connection, active = self.add_and_activate_connection(self, args[0], args[1], args[2])\n"
        "objects[active].Set('org.freedesktop.NetworkManager.Connection.Active', 'State',"
        " dbus.UInt32(4))\n"
        "objects[args[1]].Set('org.freedesktop.NetworkManager.Device', 'StateReason',"
        " (dbus.UInt32(120), dbus.UInt32(" +
            std::to_string(c.reason) +
            ")))\n"
            "ret = (connection, active)\n");
    const auto joined = network::join_network_blocking(ports_, "Home", "wrong horse");
    ASSERT_FALSE(joined.has_value());
    EXPECT_EQ(doubles::error_json(joined.error()),
              (nlohmann::json{{"kind", "join"}, {"message", c.message}}));
    // An empty list of object paths as gdbus prints it. The mock's method did add a profile, so
    // the join must have deleted it after the failure.
    EXPECT_EQ(mock_.call("/org/freedesktop/NetworkManager/Settings",
                         "org.freedesktop.NetworkManager.Settings.ListConnections", {}),
              "(@ao [],)\n");
  }
}

TEST_F(NetworkManagerWifiTest, ANameNotInRangeIsOutOfRange) {
  add_device();
  // Differs from the requested "Home" only in the case of its first letter. Network names are
  // compared exactly, so this one does not count as a match.
  add_access_point("home", "home", 60, kSecurityPsk);
  const auto joined = network::join_network_blocking(ports_, "Home", "pw123456");
  ASSERT_FALSE(joined.has_value());
  EXPECT_EQ(fmt_command_error(joined.error()), "Home is out of range");
}

}  // namespace
}  // namespace qp
