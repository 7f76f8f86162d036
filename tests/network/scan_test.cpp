// Wi-Fi scanning: the merge of raw records, the saved names, and the scan
// command with its location permission, over doubles and a networksetup fixture.
#include "network/scan.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "doubles/error_json.hpp"
#include "doubles/fake_wifi_settings.hpp"
#include "doubles/test_ports.hpp"
#include "network/networksetup_fixture.hpp"
#include "network/wifi_interface.hpp"
#include "shell/double/fake_app.hpp"
#include "shell/double/recording_resolver.hpp"
#include "support/wait_until.hpp"

namespace {

using qp::doubles::network;
using qp::doubles::NetworkSpec;
using qp::network::WifiNetwork;

// Tests a Wi-Fi scan in layers: first the merge of raw records and the reading of saved names as
// plain calls, then the whole command as a coroutine on a fake app's runtime. The command tests
// set up the doubles, run a scan, which blocks until the answer is there, and then check the
// answer, the log lines and the counters. A test that scans twice puts a fresh resolver in place
// between the scans. The merge helper resets the interface before it counts live objects, so the
// count covers everything the scan made.
std::vector<WifiNetwork> merged(qp::doubles::TestPorts& t, std::vector<NetworkSpec> specs,
                                const std::vector<std::string>& saved = {}) {
  t.wifi.scan_result = std::move(specs);
  auto interface = qp::network::wifi_interface(t.ports);
  EXPECT_TRUE(interface);
  auto records = qp::network::scan_wifi(**interface, std::nullopt);
  EXPECT_TRUE(records);
  auto networks = qp::network::merge_scanned_networks(std::move(*records), saved);
  interface->reset();
  EXPECT_EQ(t.wifi.live_objects(), 0) << "no network object outlives the merge";
  EXPECT_TRUE(networks);
  return networks ? *networks : std::vector<WifiNetwork>{};
}

TEST(ScanMerge, TheStrongestRecordOfANameDecidesAndTheFirstOfEquals) {
  qp::doubles::TestPorts t;
  // The two records at -50 beat the one at -70, and the first of those two wins the tie. Its flag
  // is false, so the result is not secure although both other records are.
  auto networks = merged(
      t, {network("Home", -70, true), network("Home", -50, false), network("Home", -50, true)});
  EXPECT_EQ(networks, (std::vector<WifiNetwork>{{"Home", false, -50, false}}));
}

TEST(ScanMerge, NamesAreComparedExactlyAndSavedOnlyOnAnExactMatch) {
  qp::doubles::TestPorts t;
  // Reading the saved list trims " Cafe " to "Cafe", while the scanned name keeps its leading
  // blank, so the two do not match. "home" differs from "Home" only in case and stays a network of
  // its own, not saved.
  auto networks =
      merged(t, {network("Home", -40), network("home", -60), network(" Cafe", -70)},
             qp::network::saved_network_names("Preferred networks on en0:\n\tHome\n\t Cafe \n"));
  EXPECT_EQ(networks, (std::vector<WifiNetwork>{{"Home", true, -40, true},
                                                {"home", true, -60, false},
                                                {" Cafe", true, -70, false}}));
}

TEST(ScanMerge, StrongestFirstAndUnnamedRecordsDropped) {
  qp::doubles::TestPorts t;
  // The unnamed records have the strongest signals, -20 and -25, so they would head the list if
  // they were kept. A missing name and an empty one are treated alike.
  auto networks = merged(t, {network(std::nullopt, -20), network("Far", -90, false),
                             network("Near", -30), network("", -25), network("Mid", -60)});
  ASSERT_EQ(networks.size(), 3u);
  EXPECT_EQ(networks[0].ssid, "Near");
  EXPECT_EQ(networks[1].ssid, "Mid");
  EXPECT_EQ(networks[2].ssid, "Far");
  EXPECT_FALSE(networks[2].secure);
}

TEST(ScanMerge, EqualSignalsAreBothKeptSideBySide) {
  qp::doubles::TestPorts t;
  auto networks =
      merged(t, {network("A", -60), network("Top", -10), network("B", -60), network("Low", -80)});
  ASSERT_EQ(networks.size(), 4u);
  EXPECT_EQ(networks[0].ssid, "Top");
  // No order is promised between equal signals, so either one may come first. What matters is that
  // both survive and stand between -10 and -80.
  EXPECT_TRUE((networks[1].ssid == "A" && networks[2].ssid == "B") ||
              (networks[1].ssid == "B" && networks[2].ssid == "A"));
  EXPECT_EQ(networks[3].ssid, "Low");
}

TEST(ScanMerge, EveryNameWithheldIsAnErrorButAnEmptyScanIsNot) {
  qp::doubles::TestPorts t;
  EXPECT_TRUE(merged(t, {}).empty());

  // The helper above expects the merge to succeed, so the steps are written out here for the case
  // where it must fail.
  t.wifi.scan_result = std::vector<NetworkSpec>{network(std::nullopt, -40), network("", -50)};
  auto interface = qp::network::wifi_interface(t.ports);
  auto records = qp::network::scan_wifi(**interface, std::nullopt);
  ASSERT_TRUE(records);
  auto networks = qp::network::merge_scanned_networks(std::move(*records), {});
  interface->reset();
  ASSERT_FALSE(networks);
  EXPECT_EQ(qp::doubles::error_json(networks.error()),
            (nlohmann::json{{"kind", "platform"}, {"message", "network names are redacted"}}));
  EXPECT_EQ(t.wifi.live_objects(), 0);
}

TEST(ScanWifi, AFailedScanCarriesThePlatformErrorText) {
  qp::doubles::TestPorts t;
  t.wifi.scan_result.reset();
  // The number follows the text in parentheses, which gives "Resource busy (16)" in the message
  // below.
  t.wifi.scan_error = qp::doubles::ErrorSpec{"Resource busy", 16};
  auto interface = qp::network::wifi_interface(t.ports);
  auto records = qp::network::scan_wifi(**interface, "Home");
  ASSERT_FALSE(records);
  EXPECT_EQ(qp::fmt_command_error(records.error()), "scan failed: Resource busy (16)");
  // With neither a result nor an error object the platform gives no reason, and the message falls
  // back to "unknown error".
  t.wifi.scan_error.reset();
  records = qp::network::scan_wifi(**interface, std::nullopt);
  ASSERT_FALSE(records);
  EXPECT_EQ(qp::fmt_command_error(records.error()), "scan failed: unknown error");
  interface->reset();
  EXPECT_EQ(t.wifi.live_objects(), 0);
  // The optional name must reach the platform scan as it was given: first "Home", then none.
  EXPECT_EQ(t.wifi.scans(), (std::vector<std::optional<std::string>>{"Home", std::nullopt}));
}

TEST(SavedNetworks, HeaderSkippedLinesTrimmedEmptyLinesDropped) {
  struct Case {
    std::string output;
    std::vector<std::string> names;
  };
  // The first line is dropped whatever it holds, which is why the last case starts with an empty
  // line and still yields "Home". Carriage returns are trimmed like blanks, so a line holding
  // nothing else is dropped, while the blank inside "Cafe Two" stays.
  const std::vector<Case> cases = {
      {"Preferred networks on en0:\n\tHome\n\tCafe", {"Home", "Cafe"}},
      {"Preferred networks on en0:\r\n\tHome\r\n\r\n  \n\t Cafe Two \r\n", {"Home", "Cafe Two"}},
      {"Preferred networks on en0:", {}},
      {"", {}},
      {"\nHome", {"Home"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qp::network::saved_network_names(c.output), c.names) << c.output;
}

TEST(SavedNetworks, AreTheSettingsServicesWhereThereIsOneAndNoneWhenItFails) {
  qp::doubles::TestPorts t;
  qp::doubles::FakeWifiSettings settings;
  // This path leads to no program, so the names can only have come from the settings service. Its
  // " Cafe" keeps the leading blank, unlike a name read from networksetup's output.
  t.ports.programs.networksetup = "/nonexistent/networksetup";
  t.ports.wifi_settings = &settings;
  settings.saved = {"Home", " Cafe"};
  EXPECT_EQ(qp::network::read_saved_networks(t.ports), settings.saved);
  // The saved list still holds two names here; the failure alone makes the result empty, and the
  // caller sees no error.
  settings.failure = "NetworkManager: not running";
  EXPECT_TRUE(qp::network::read_saved_networks(t.ports).empty());
}

// ---- the scan command ----

class ScanCommand : public ::testing::Test {
 protected:
  // The unnamed record is the strongest of the three, so a scan that failed to drop it would show
  // it first. The location status keeps the double's default, which the command logs as
  // Undetermined; tests that are not about the prompt set it to 3.
  ScanCommand() {
    t_.ports.programs.networksetup = networksetup_.path();
    t_.wifi.scan_result = std::vector<NetworkSpec>{
        network("Cafe", -70, false), network("Home", -40), network(std::nullopt, -30)};
  }
  // This body runs before any member is destroyed, so the runtime stops while the slot, the mutex
  // and the doubles its tasks use still exist.
  ~ScanCommand() override { app_->shutdown_runtime(); }

  // Runs one scan to its answer with pauses that return at once; `on_sleep`
  // sees the number of the pause.
  void scan(std::function<void(int)> on_sleep = nullptr) {
    auto call = qp::shell::fake::make_call(app_, "panel", "scan_networks", nlohmann::json::object(),
                                           answer_);
    qp::network::ScanHooks hooks;
    hooks.sleep = [this, on_sleep](std::chrono::milliseconds pause) -> asio::awaitable<void> {
      EXPECT_EQ(pause, std::chrono::milliseconds(250));
      const int count = ++sleeps_;
      // The callback runs inside the pause, before the task polls again, so a status it sets is
      // what the very next poll reads.
      if (on_sleep) on_sleep(count);
      co_return;
    };
    hooks.log = [this](const std::string& line) {
      // The task logs from the runtime while the test thread may be reading, so both sides take
      // the mutex.
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    };
    app_->runtime().spawn(
        qp::network::scan_networks_task(std::move(call), t_.ports, slot_, std::move(hooks)));
    // A fatal assertion in a helper leaves only the helper; the calling test goes on to its own
    // checks.
    ASSERT_TRUE(answer_.wait_for_answer());
  }

  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  static std::string refused() {
    return R"({"kind":"platform","message":"location services refused"})";
  }

  qp::doubles::TestPorts t_;
  qp::testing::NetworksetupFixture networksetup_;
  std::shared_ptr<qp::shell::fake::FakeApp> app_ = qp::shell::fake::FakeApp::create();
  qp::shell::fake::RecordingResolver answer_;
  // One slot serves all scans of a test, so a location manager made by the first scan is still
  // held when the second one starts.
  std::shared_ptr<qp::network::LocationManagerSlot> slot_ =
      std::make_shared<qp::network::LocationManagerSlot>();
  std::atomic<int> sleeps_{0};
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST_F(ScanCommand, PermissionAlreadyGrantedScansWithoutAsking) {
  t_.location.status = 3;
  scan();
  EXPECT_TRUE(answer_.ok());
  // The stronger network comes first, the unnamed one is gone, and both names carry the saved mark
  // because the fixture's default list holds them.
  EXPECT_EQ(answer_.text(), R"([{"ssid":"Home","secure":true,"rssi":-40,"saved":true},)"
                            R"({"ssid":"Cafe","secure":false,"rssi":-70,"saved":true}])");
  EXPECT_EQ(lines(), (std::vector<std::string>{"[quibblepad] location before scan: Granted",
                                               "[quibblepad] location after request: Granted",
                                               "[quibblepad] scan found 2 named networks"}));
  EXPECT_EQ(t_.location.requests(), 0);
  EXPECT_EQ(sleeps_, 0);
  EXPECT_EQ(t_.wifi.live_objects(), 0);
  // The hardware list is read first to learn the Wi-Fi device, en7 in the fixture, and that name
  // goes into the second call. A device name fixed in the code would show up here.
  EXPECT_EQ(
      networksetup_.calls(),
      (std::vector<std::string>{"-listallhardwareports", "-listpreferredwirelessnetworks en7"}));
}

TEST_F(ScanCommand, PermissionRefusedOrRestrictedOrAbsentRejectsAtOnce) {
  // Each of these values is logged as Refused and ends the command with no permission request and
  // no Wi-Fi scan. Every round has its own ports, so the counters start at zero.
  for (std::int32_t status : {1, 2, 5, -1}) {
    qp::doubles::TestPorts t;
    t.location.status = status;
    auto call = qp::shell::fake::make_call(app_, "panel", "scan_networks", nullptr, answer_);
    std::vector<std::string> seen;
    qp::network::ScanHooks hooks;
    hooks.sleep = [](std::chrono::milliseconds) -> asio::awaitable<void> { co_return; };
    hooks.log = [&seen](const std::string& line) { seen.push_back(line); };
    app_->runtime().spawn(
        qp::network::scan_networks_task(std::move(call), t.ports, slot_, std::move(hooks)));
    ASSERT_TRUE(answer_.wait_for_answer());
    EXPECT_FALSE(answer_.ok());
    EXPECT_EQ(answer_.text(), refused()) << status;
    EXPECT_EQ(seen, (std::vector<std::string>{"[quibblepad] location before scan: Refused",
                                              "[quibblepad] location after request: Refused"}));
    EXPECT_EQ(t.location.requests(), 0);
    EXPECT_TRUE(t.wifi.scans().empty());
    answer_ = qp::shell::fake::RecordingResolver();
  }
}

TEST_F(ScanCommand, NoLocationClassCountsAsRefused) {
  t_.location.has_class = false;
  scan();
  EXPECT_EQ(answer_.text(), refused());
  EXPECT_EQ(lines().front(), "[quibblepad] location before scan: Refused");
  EXPECT_TRUE(t_.wifi.scans().empty());
}

TEST_F(ScanCommand, FirstScanTheUserGrantsAfterAFewSeconds) {
  // The status changes during pause 12 and the poll after it sees the grant, so the count stops at
  // 12.
  scan([this](int count) {
    if (count == 12) t_.location.status = 4;
  });
  EXPECT_TRUE(answer_.ok()) << answer_.text();
  EXPECT_EQ(sleeps_, 12) << "the poll after the answer ends the wait";
  EXPECT_EQ(t_.location.requests(), 1);
  EXPECT_TRUE(slot_->holds_manager());
  EXPECT_EQ(lines()[0], "[quibblepad] location before scan: Undetermined");
  EXPECT_EQ(lines()[1], "[quibblepad] location after request: Granted");
  // Only the permission request goes through the app's main thread, and it does so once.
  EXPECT_EQ(app_->log(), std::vector<std::string>{"run_on_main_thread"});
}

TEST_F(ScanCommand, FirstScanTheUserDenies) {
  // The poll after pause 3 reads a refusal, which ends the wait just as a grant does, but no scan
  // follows.
  scan([this](int count) {
    if (count == 3) t_.location.status = 2;
  });
  EXPECT_EQ(answer_.text(), refused());
  EXPECT_EQ(sleeps_, 3);
  EXPECT_EQ(lines(), (std::vector<std::string>{"[quibblepad] location before scan: Undetermined",
                                               "[quibblepad] location after request: Refused"}));
  EXPECT_TRUE(t_.wifi.scans().empty());
}

TEST_F(ScanCommand, AnAnswerGivenAtOnceEndsTheWaitBeforeAnyPause) {
  // The double changes the status within the request itself. The task polls before it first
  // pauses, so no pause is counted.
  t_.location.answer_on_request = 3;
  scan();
  EXPECT_TRUE(answer_.ok());
  EXPECT_EQ(sleeps_, 0);
}

TEST_F(ScanCommand, NoAnswerWaitsTwoHundredFortyPausesThenRefuses) {
  scan();
  EXPECT_EQ(answer_.text(), refused());
  // At 250 milliseconds a pause, 240 pauses make a wait of 60 seconds. A status that is still
  // undetermined after that is answered as a refusal.
  EXPECT_EQ(sleeps_, 240);
  EXPECT_EQ(t_.location.requests(), 1);

  // The kept manager makes the next request do nothing; the wait happens again.
  answer_ = qp::shell::fake::RecordingResolver();
  // The counter adds up over scans, so without this the second wait would end at 480.
  sleeps_ = 0;
  scan();
  EXPECT_EQ(answer_.text(), refused());
  EXPECT_EQ(sleeps_, 240);
  EXPECT_EQ(t_.location.requests(), 1);
  EXPECT_EQ(t_.location.managers_made(), 1);
}

TEST_F(ScanCommand, TheClassVanishingWhileWaitingEndsTheWait) {
  scan([this](int count) {
    // Once the class is gone the status reads as refused, so the poll after pause 2 ends the wait
    // instead of letting it run to 240.
    if (count == 2) t_.location.has_class = false;
  });
  EXPECT_EQ(sleeps_, 2);
  EXPECT_EQ(answer_.text(), refused());
}

TEST_F(ScanCommand, TheRequestThatCannotReachTheMainThreadRejects) {
  app_->fail("run_on_main_thread");
  scan();
  EXPECT_FALSE(answer_.ok());
  const auto rejection = answer_.json();
  EXPECT_EQ(rejection["kind"], "platform");
  EXPECT_TRUE(rejection["message"].get<std::string>().starts_with("main thread: "));
  // The second line is missing because the command rejects as soon as the request fails, before it
  // has a status to report.
  EXPECT_EQ(lines(), std::vector<std::string>{"[quibblepad] location before scan: Undetermined"});
}

TEST_F(ScanCommand, FailuresOfTheScanAreLoggedAndRejected) {
  t_.location.status = 3;
  t_.wifi.scan_result.reset();
  t_.wifi.scan_error = qp::doubles::ErrorSpec{"Busy", 16};
  scan();
  EXPECT_EQ(answer_.text(), R"j({"kind":"platform","message":"scan failed: Busy (16)"})j");
  // The words appear twice on purpose of the format: the first "scan failed" is the log's prefix,
  // the second belongs to the error text that the page also receives.
  EXPECT_EQ(lines().back(), "[quibblepad] scan failed: scan failed: Busy (16)");
  EXPECT_EQ(t_.wifi.live_objects(), 0);
}

TEST_F(ScanCommand, RedactedNamesAndMissingInterfaceAreLoggedAndRejected) {
  t_.location.status = 3;
  t_.wifi.scan_result = std::vector<NetworkSpec>{network(std::nullopt, -40)};
  scan();
  EXPECT_EQ(answer_.text(), R"({"kind":"platform","message":"network names are redacted"})");
  EXPECT_EQ(lines().back(), "[quibblepad] scan failed: network names are redacted");

  answer_ = qp::shell::fake::RecordingResolver();
  // Without the Wi-Fi class there is no interface to scan, and the answer's kind is "unsupported"
  // instead of "platform".
  t_.wifi.has_class = false;
  scan();
  EXPECT_EQ(answer_.json()["kind"], "unsupported");
  EXPECT_EQ(t_.wifi.live_objects(), 0);
}

TEST_F(ScanCommand, WhereUnnamedNetworksAreHiddenOnesTheyAreDroppedNotAnError) {
  t_.location.status = 3;
  // This flag decides what a scan with only unnamed records means. The same two records are an
  // error in the merge test above, but with the flag off they give an empty list.
  t_.wifi.withholds_names = false;
  t_.wifi.scan_result = std::vector<NetworkSpec>{network(std::nullopt, -40), network("", -50)};
  scan();
  EXPECT_EQ(answer_.text(), "[]");
  EXPECT_EQ(lines().back(), "[quibblepad] scan found 0 named networks");

  answer_ = qp::shell::fake::RecordingResolver();
  t_.wifi.scan_result = std::vector<NetworkSpec>{network(std::nullopt, -40), network("Attic", -70)};
  scan();
  // "Attic" is not in the fixture's preferred list, so it is the one network here without the
  // saved mark.
  EXPECT_EQ(answer_.text(), R"([{"ssid":"Attic","secure":true,"rssi":-70,"saved":false}])");
  EXPECT_EQ(t_.wifi.live_objects(), 0);
}

TEST_F(ScanCommand, AFailingNetworksetupOnlyLosesTheSavedMarks) {
  t_.location.status = 3;
  // Neither the text nor the exit status of the failed run may reach the answer; the networks are
  // listed with the mark set to false.
  networksetup_.set_preferred("Error: boom", 1);
  scan();
  EXPECT_TRUE(answer_.ok());
  EXPECT_EQ(answer_.text(), R"([{"ssid":"Home","secure":true,"rssi":-40,"saved":false},)"
                            R"({"ssid":"Cafe","secure":false,"rssi":-70,"saved":false}])");

  answer_ = qp::shell::fake::RecordingResolver();
  // Here the program cannot even be started, which must end the same way as a run that fails.
  t_.ports.programs.networksetup = "/nonexistent/networksetup";
  scan();
  EXPECT_TRUE(answer_.ok());
  EXPECT_EQ(answer_.json()[0]["saved"], false);
}

TEST_F(ScanCommand, ABrokenScanJobIsATaskFailure) {
  t_.location.status = 3;
  // The scan job throws instead of returning an error, and the exception's text is answered behind
  // "scan task: ".
  t_.wifi.scan_throws = "worker gone";
  scan();
  EXPECT_EQ(answer_.text(), R"({"kind":"platform","message":"scan task: worker gone"})");
  // The two lines are those about the location. A scan that returns an error adds a third line, a
  // job that throws does not.
  EXPECT_EQ(lines().size(), 2u) << "no scan line after a task failure";
}

TEST_F(ScanCommand, AnEmptyScanAnswersAnEmptyList) {
  t_.location.status = 3;
  t_.wifi.scan_result = std::vector<NetworkSpec>{};
  scan();
  EXPECT_EQ(answer_.text(), "[]");
  EXPECT_EQ(lines().back(), "[quibblepad] scan found 0 named networks");
}

TEST_F(ScanCommand, TwoScansWhileThePromptIsOpenShareOneManagerAndBothAreAnswered) {
  qp::shell::fake::RecordingResolver second;
  std::atomic<int> pauses_first{0};
  std::atomic<int> pauses_second{0};
  // The fixture's own helper waits for the answer, so it could not hold two scans open at once;
  // this one only starts them.
  auto start = [&](qp::shell::fake::RecordingResolver& recorder, std::atomic<int>& pauses) {
    auto call = qp::shell::fake::make_call(app_, "panel", "scan_networks", nullptr, recorder);
    qp::network::ScanHooks hooks;
    hooks.sleep = [this, &pauses](std::chrono::milliseconds) -> asio::awaitable<void> {
      ++pauses;
      // These pauses take real time. With 240 of them at 2 milliseconds a scan waits at least 480
      // milliseconds, which is the time the test has to see both waiting and to grant the
      // permission.
      co_await app_->runtime().sleep_for(std::chrono::milliseconds(2));
    };
    hooks.log = [](const std::string&) {};
    app_->runtime().spawn(
        qp::network::scan_networks_task(std::move(call), t_.ports, slot_, std::move(hooks)));
  };
  start(answer_, pauses_first);
  start(second, pauses_second);
  // Three pauses on each side show that both scans are inside the wait at the same time before the
  // status changes.
  ASSERT_TRUE(qp::testing::wait_until([&] { return pauses_first >= 3 && pauses_second >= 3; }))
      << pauses_first << " and " << pauses_second << " pauses";
  EXPECT_FALSE(answer_.answered());
  EXPECT_FALSE(second.answered());
  t_.location.status = 3;  // the user answers the one prompt
  ASSERT_TRUE(answer_.wait_for_answer());
  ASSERT_TRUE(second.wait_for_answer());
  EXPECT_TRUE(answer_.ok());
  EXPECT_TRUE(second.ok());
  EXPECT_EQ(answer_.text(), second.text());
  EXPECT_EQ(t_.location.managers_made(), 1);
  // The scan that finds the manager already in the slot does not ask again, yet it polls the same
  // status and so gets its answer too.
  EXPECT_EQ(t_.location.requests(), 1);
}

}  // namespace
