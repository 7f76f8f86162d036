// The Wi-Fi commands end to end: qp-invoke with this machine's stand-ins,
// its system bus pointed at a NetworkManager mock.
#include <gtest/gtest.h>

#include "platform/network_manager_mock.hpp"
#include "support/wait_until.hpp"

namespace qp {
namespace {

using testing::NetworkManagerMock;

// Runs the qp-invoke program against a private bus and compares the line it prints, resolve or
// reject followed by JSON, and in one test its exit status. The mock has to exist first, because
// its address goes into the program's environment as DBUS_SYSTEM_BUS_ADDRESS. Every command is a
// separate process that run_collecting waits for, so whatever carries over from one command to the
// next, such as the radio being off, is held by the mock.
TEST(QpInvokeOnNetworkManager, TheWifiCommandsActOnTheSystemsNetworkManager) {
  NetworkManagerMock mock;
  const auto device =
      NetworkManagerMock::path_in(mock.mock("AddWiFiDevice", {"'wlan0'", "'wlan0'", "uint32 30"}));
  for (const auto& [name, ssid, strength] :
       {std::tuple{"home_a", "Home", "40"}, {"home_b", "Home", "80"}, {"cafe", "Cafe", "60"}}) {
    mock.mock("AddAccessPoint",
              {"'" + device + "'", std::string("'") + name + "'", std::string("'") + ssid + "'",
               "'00:11:22:33:44:55'", "uint32 2", "uint32 2412", "uint32 54000",
               std::string("byte ") + strength, "uint32 256"});
  }
  const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + mock.address()};
  auto invoke = [&](const std::string& name, const std::string& payload = "{}") {
    return testing::run_collecting({QP_INVOKE, name, payload}, env, /*quiet=*/true).output;
  };

  const auto capabilities = invoke("capabilities");
  EXPECT_NE(capabilities.find(R"("wifi":"native","network":"native")"), std::string::npos)
      << capabilities;
  EXPECT_EQ(invoke("get_wifi"), "resolve true\n");
  EXPECT_EQ(invoke("set_wifi", R"({"enabled":false})"), "resolve null\n");
  EXPECT_EQ(invoke("get_wifi"), "resolve false\n");
  EXPECT_EQ(invoke("get_network"), "resolve {\"ssid\":null,\"hidden\":false}\n");
  // Home has two access points and only the stronger is listed: 80 * 0.6 - 100 = -52, where the
  // weaker one at 40 would read -76. Cafe at 60 gives -64 and so comes second.
  EXPECT_EQ(invoke("scan_networks"),
            "resolve [{\"ssid\":\"Home\",\"secure\":true,\"rssi\":-52,\"saved\":false},"
            "{\"ssid\":\"Cafe\",\"secure\":true,\"rssi\":-64,\"saved\":false}]\n");
  EXPECT_EQ(invoke("join_network", R"({"ssid":"Home","password":"correct horse"})"),
            "resolve null\n");
  EXPECT_EQ(invoke("get_wifi"), "resolve true\n") << "joining turns the radio on";
  EXPECT_EQ(invoke("get_network"), "resolve {\"ssid\":\"Home\",\"hidden\":false}\n");
  EXPECT_EQ(invoke("join_network", R"({"ssid":"Elsewhere","password":null})"),
            "reject {\"kind\":\"join\",\"message\":\"Elsewhere is out of range\"}\n");
}

TEST(QpInvokeOnNetworkManager, AStoppedNetworkManagerIsReportedAndLeavesWifiSimulated) {
  NetworkManagerMock mock;
  mock.mock("AddWiFiDevice", {"'wlan0'", "'wlan0'", "uint32 30"});
  const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + mock.address()};
  auto invoke = [&](const std::string& name) {
    return testing::run_collecting({QP_INVOKE, name, "{}"}, env, /*quiet=*/true).output;
  };
  // Answered once within the program's limits (on a busy machine the first
  // tries may not be), so the mock is known to answer before it is stopped.
  ASSERT_TRUE(testing::wait_until([&] { return invoke("get_wifi") == "resolve true\n"; }));
  // The name stays owned after this, so the command runs into its time limit instead of failing at
  // once for want of a NetworkManager.
  mock.freeze();
  EXPECT_EQ(invoke("get_wifi"),
            "reject {\"kind\":\"platform\",\"message\":\"NetworkManager did not answer within 2 "
            "s\"}\n");
  // The silence is not an error for this command: it still answers, and reports both abilities as
  // simulated where the first test sees native.
  const auto capabilities = invoke("capabilities");
  EXPECT_NE(capabilities.find(R"("wifi":"simulated","network":"simulated")"), std::string::npos)
      << capabilities;
}

TEST(QpInvokeOnNetworkManager, AnAnswerOfTheWrongTypeRejectsTheCommand) {
  NetworkManagerMock mock;
  const auto device =
      NetworkManagerMock::path_in(mock.mock("AddWiFiDevice", {"'wlan0'", "'wlan0'", "uint32 30"}));
  // The property belongs to the device object, not to the manager, which is why the device's path
  // was kept above.
  mock.call(device, std::string(NetworkManagerMock::kMock) + ".AddProperty",
            {"org.freedesktop.NetworkManager.Device.Wireless", "ActiveAccessPoint", "<uint32 7>"});
  // Called directly, not through a lambda as in the other tests, because the exit status is
  // checked too: a rejected command has to end with 1.
  const auto run = testing::run_collecting({QP_INVOKE, "get_network", "{}"},
                                           {"DBUS_SYSTEM_BUS_ADDRESS=" + mock.address()},
                                           /*quiet=*/true);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output,
            "reject {\"kind\":\"platform\",\"message\":\"NetworkManager: ActiveAccessPoint is a "
            "uint32 (u), not an object path (o)\"}\n");
}

}  // namespace
}  // namespace qp
