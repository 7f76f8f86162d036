// Joining a network: the best match, the association outcomes and the
// networksetup fallback, over the Wi-Fi double and a networksetup fixture.
#include "network/join.hpp"

#include <gtest/gtest.h>

#include "doubles/error_json.hpp"
#include "doubles/fake_wifi_settings.hpp"
#include "doubles/test_ports.hpp"
#include "network/networksetup_fixture.hpp"
#include "shell/double/fake_app.hpp"
#include "shell/double/recording_resolver.hpp"

namespace {

using qp::doubles::network;
using qp::doubles::NetworkSpec;

class Join : public ::testing::Test {
 protected:
  // The fallback runs the fixture's program instead of the system's networksetup, and the fixture
  // records the arguments it gets.
  Join() { t_.ports.programs.networksetup = networksetup_.path(); }

  // Success becomes JSON null and failure the error's JSON, so tests compare one value. Each call
  // also checks for leftover platform objects, on failing paths as well.
  nlohmann::json join(const std::string& ssid, const std::optional<std::string>& password) {
    auto outcome = qp::network::join_network_blocking(t_.ports, ssid, password);
    EXPECT_EQ(t_.wifi.live_objects(), 0) << "every platform object is released";
    return outcome ? nlohmann::json(nullptr) : qp::doubles::error_json(outcome.error());
  }

  std::vector<int> associated_ids() const {
    std::vector<int> ids;
    for (const auto& a : t_.wifi.associations()) ids.push_back(a.network_id);
    return ids;
  }

  qp::doubles::TestPorts t_;
  qp::testing::NetworksetupFixture networksetup_;
};

TEST_F(Join, BestMatchIsTheStrongestAndTheLaterOfEquals) {
  struct Case {
    std::vector<NetworkSpec> scan;
    int chosen;
  };
  // Signals are negative and nearer 0 is stronger. In the last row 1 and 3 are the strongest but
  // lack the name, so the choice is between -70 and -65, and 4 wins. In the first row both are -60
  // and the later one, 2, is taken.
  const std::vector<Case> cases = {
      {{network("Home", -60, true, 1), network("Home", -60, true, 2)}, 2},
      {{network("Home", -50, true, 1), network("Home", -70, true, 2)}, 1},
      {{network("Other", -20, true, 1), network("Home", -70, true, 2),
        network(std::nullopt, -10, true, 3), network("Home", -65, true, 4)},
       4},
  };
  for (const auto& c : cases) {
    // Fresh ports per case, because associations and scans add up in the double and are compared
    // as whole lists.
    qp::doubles::TestPorts t;
    t.wifi.scan_result = c.scan;
    ASSERT_TRUE(qp::network::join_network_blocking(t.ports, "Home", "secret"));
    ASSERT_EQ(t.wifi.associations().size(), 1u);
    EXPECT_EQ(t.wifi.associations()[0].network_id, c.chosen);
    EXPECT_EQ(t.wifi.associations()[0].password, "secret");
    EXPECT_EQ(t.wifi.scans(), std::vector<std::optional<std::string>>{"Home"});
    EXPECT_EQ(t.wifi.live_objects(), 0);
  }
}

TEST_F(Join, NamesAreComparedExactly) {
  // Names differing only in case do not match, and a network without a name matches nothing, even
  // with the stronger signal.
  t_.wifi.scan_result = std::vector<NetworkSpec>{network("home", -40), network(std::nullopt, -30)};
  EXPECT_EQ(join("Home", std::nullopt),
            (nlohmann::json{{"kind", "join"}, {"message", "Home is out of range"}}));
  EXPECT_TRUE(t_.wifi.associations().empty());
}

TEST_F(Join, TheRadioIsTurnedOnFirstAndStaysOn) {
  t_.wifi.power = false;
  // An empty list is a scan that worked and found nothing, which leads to "out of range"; a scan
  // that fails is an empty optional instead.
  t_.wifi.scan_result = std::vector<NetworkSpec>{};
  EXPECT_EQ(join("Home", std::nullopt),
            (nlohmann::json{{"kind", "join"}, {"message", "Home is out of range"}}));
  EXPECT_EQ(t_.wifi.power_requests(), std::vector<bool>{true});
  // The radio is not switched back off after the failed join.
  EXPECT_TRUE(t_.wifi.power);
}

TEST_F(Join, TheRadioThatWillNotTurnOn) {
  t_.wifi.set_power_succeeds = false;
  t_.wifi.set_power_error = qp::doubles::ErrorSpec{"Operation not permitted", 1};
  EXPECT_EQ(join("Home", std::nullopt),
            (nlohmann::json{{"kind", "platform"},
                            {"message", "could not turn Wi-Fi on: Operation not permitted (1)"}}));
  // A radio that cannot be turned on ends the join before any scan is made.
  EXPECT_TRUE(t_.wifi.scans().empty());
}

TEST_F(Join, AFailedScan) {
  // No error object comes with this failure, so the message falls back to the text for a null
  // error.
  t_.wifi.scan_result.reset();
  EXPECT_EQ(join("Home", std::nullopt),
            (nlohmann::json{{"kind", "platform"}, {"message", "scan failed: unknown error"}}));
}

TEST_F(Join, ARefusedAssociationWithAPasswordOrOnAnOpenNetworkIsAJoinError) {
  t_.wifi.associate_succeeds = false;
  t_.wifi.associate_error = qp::doubles::ErrorSpec{"The operation couldn't be completed.", -3900};
  const nlohmann::json refused = {
      {"kind", "join"},
      {"message", "could not join Home: The operation couldn't be completed. (-3900)"}};

  t_.wifi.scan_result = std::vector<NetworkSpec>{network("Home", -50, true)};
  // The fallback needs both a secured network and no password. These three joins each miss one of
  // the two: a password, an empty password, then an open network.
  EXPECT_EQ(join("Home", "wrong"), refused);
  EXPECT_EQ(join("Home", ""), refused) << "an empty password is a password";
  t_.wifi.scan_result = std::vector<NetworkSpec>{network("Home", -50, false)};
  EXPECT_EQ(join("Home", std::nullopt), refused);
  EXPECT_TRUE(networksetup_.calls().empty()) << "no fallback";
}

TEST_F(Join, ASecuredNetworkWithoutAPasswordFallsBackToNetworksetup) {
  t_.wifi.associate_succeeds = false;
  t_.wifi.scan_result = std::vector<NetworkSpec>{network("Home Net", -50, true)};
  EXPECT_EQ(join("Home Net", std::nullopt), nullptr);
  // The port list is fetched first, then the join is asked for on en7.
  EXPECT_EQ(networksetup_.calls(),
            (std::vector<std::string>{"-listallhardwareports", "-setairportnetwork en7 Home Net"}));
  ASSERT_EQ(t_.wifi.associations().size(), 1u);
  // The association is tried first, without a password; networksetup gets its turn after that is
  // refused.
  EXPECT_EQ(t_.wifi.associations()[0].password, std::nullopt);
}

TEST_F(Join, WhereASettingsServiceJoinsThereIsNoNetworksetupFallback) {
  qp::doubles::FakeWifiSettings settings;
  // Having a settings service in the ports is enough to rule the fallback out, even for a secured
  // network without a password. The ports hold a plain pointer, so the service must outlive the
  // join.
  t_.ports.wifi_settings = &settings;
  t_.wifi.associate_succeeds = false;
  t_.wifi.scan_result = std::vector<NetworkSpec>{network("Home", -50, true)};
  const auto answer = join("Home", std::nullopt);
  ASSERT_TRUE(answer.is_object());
  EXPECT_EQ(answer["kind"], "join");
  EXPECT_TRUE(answer["message"].get<std::string>().starts_with("could not join Home: ")) << answer;
  EXPECT_TRUE(networksetup_.calls().empty());
}

TEST_F(Join, TheFallbacksComplaintsAndFailures) {
  t_.wifi.associate_succeeds = false;
  t_.wifi.scan_result = std::vector<NetworkSpec>{network("Home", -50, true)};

  // Text printed by the tool counts as the reason for a failed join and becomes the message, with
  // the spaces and line break around it trimmed.
  networksetup_.set_join("  Could not find network Home.\n");
  EXPECT_EQ(join("Home", std::nullopt),
            (nlohmann::json{{"kind", "join"}, {"message", "Could not find network Home."}}));

  // With nothing printed, the exit status decides: 4 gives a "command" error that quotes the
  // arguments and the status.
  networksetup_.set_join("", 4);
  auto failed = join("Home", std::nullopt);
  EXPECT_EQ(failed["kind"], "command");
  EXPECT_TRUE(failed["message"].get<std::string>().find(
                  "-setairportnetwork en7 Home` exited with status 4") != std::string::npos)
      << failed;

  // A program that cannot be started at all has a kind of its own, apart from one that ran and
  // failed.
  t_.ports.programs.networksetup = "/nonexistent/networksetup";
  EXPECT_EQ(join("Home", std::nullopt)["kind"], "spawn");
}

TEST_F(Join, AnAssociationThatSucceedsAnswersNullWithoutNetworksetup) {
  // Secured and without a password, so the fallback would be open to it; success alone must keep
  // networksetup from running.
  t_.wifi.scan_result = std::vector<NetworkSpec>{network("Home", -50, true)};
  EXPECT_EQ(join("Home", std::nullopt), nullptr);
  EXPECT_TRUE(networksetup_.calls().empty());
}

TEST_F(Join, NoInterface) {
  t_.wifi.has_interface = false;
  EXPECT_EQ(join("Home", "x"),
            (nlohmann::json{{"kind", "platform"}, {"message", "no Wi-Fi interface"}}));
}

// ---- the join command ----

class JoinCommand : public Join {
 protected:
  // The runtime is stopped before the members and the base fixture's ports are destroyed, since a
  // spawned task works with both the answer and the ports.
  ~JoinCommand() override { app_->shutdown_runtime(); }

  // Returns a reference to the shared answer_, not a copy: read it before the next call, and clear
  // answer_ between calls.
  qp::shell::fake::RecordingResolver& call(qp::shell::Payload payload) {
    auto made =
        qp::shell::fake::make_call(app_, "panel", "join_network", std::move(payload), answer_);
    app_->runtime().spawn(qp::network::join_network_task(std::move(made), t_.ports));
    // The task runs on the application's runtime, so the test has to wait here before it looks at
    // the answer or the double.
    EXPECT_TRUE(answer_.wait_for_answer());
    return answer_;
  }

  std::shared_ptr<qp::shell::fake::FakeApp> app_ = qp::shell::fake::FakeApp::create();
  qp::shell::fake::RecordingResolver answer_;
};

TEST_F(JoinCommand, PasswordAbsentNullOrGiven) {
  t_.wifi.scan_result = std::vector<NetworkSpec>{network("Home", -50, true)};
  EXPECT_EQ(call(nlohmann::json{{"ssid", "Home"}}).text(), "null");
  answer_ = {};
  EXPECT_EQ(call(nlohmann::json{{"ssid", "Home"}, {"password", nullptr}}).text(), "null");
  answer_ = {};
  EXPECT_EQ(call(nlohmann::json{{"ssid", "Home"}, {"password", "pw"}}).text(), "null");
  const auto joined = t_.wifi.associations();
  ASSERT_EQ(joined.size(), 3u);
  // A missing password and a null one both arrive as no password, not as an empty one, which would
  // count as given.
  EXPECT_EQ(joined[0].password, std::nullopt);
  EXPECT_EQ(joined[1].password, std::nullopt);
  EXPECT_EQ(joined[2].password, "pw");
}

TEST_F(JoinCommand, BadArgumentsAreRejectedAsTextBeforeAnyWifiWork) {
  // In turn: no ssid, an ssid that is a number, and a password that is a number beside a valid
  // ssid.
  for (const auto& payload : {nlohmann::json{{"password", "pw"}}, nlohmann::json{{"ssid", 5}},
                              nlohmann::json{{"ssid", "Home"}, {"password", 1234}}}) {
    answer_ = {};
    auto& answer = call(payload);
    EXPECT_FALSE(answer.ok());
    // Rejected arguments answer with a plain string, unlike failures of the join itself, which are
    // objects with kind and message.
    EXPECT_TRUE(answer.json().is_string()) << answer.text();
  }
  EXPECT_TRUE(t_.wifi.power_requests().empty());
  EXPECT_TRUE(t_.wifi.scans().empty());
}

TEST_F(JoinCommand, ABrokenJoinJobIsATaskFailure) {
  // The exception is thrown inside the job. It must not escape the task but become a platform
  // error, with "join task: " before its text.
  t_.wifi.scan_throws = "worker gone";
  EXPECT_EQ(call(nlohmann::json{{"ssid", "Home"}}).text(),
            R"({"kind":"platform","message":"join task: worker gone"})");
}

TEST_F(JoinCommand, FailuresAreCommandErrors) {
  t_.wifi.scan_result = std::vector<NetworkSpec>{};
  // The error reaches the caller as the command's own JSON, without the "join task: " prefix that
  // a broken job gets.
  EXPECT_EQ(call(nlohmann::json{{"ssid", "Home"}}).text(),
            R"({"kind":"join","message":"Home is out of range"})");
}

}  // namespace
