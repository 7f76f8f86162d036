// The command dispatcher: exact selection of the 22 names, argument reading
// in order, the three answer forms, and the two background commands.
#include "lib/dispatcher.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "commands/fake_program.hpp"
#include "doubles/fake_display.hpp"
#include "doubles/fake_location.hpp"
#include "doubles/fake_processes.hpp"
#include "doubles/fake_sharing.hpp"
#include "doubles/fake_wifi.hpp"
#include "doubles/fake_workspace.hpp"
#include "doubles/fixed_memory.hpp"
#include "platform/display_services.hpp"
#include "platform/host_memory.hpp"
#include "platform/macos/display_services_brightness.hpp"
#include "platform/macos/osascript_sound_output.hpp"
#include "shell/command_args.hpp"
#include "shell/double/fake_app.hpp"
#include "shell/double/recording_resolver.hpp"

namespace qp {
namespace {

using nlohmann::json;
using shell::fake::FakeApp;
using shell::fake::RecordingResolver;
using testing::FakeProgram;

using doubles::FakeDisplay;
using doubles::FakeEntryPoints;
using doubles::FixedMemory;

// Runs the real dispatcher, with the real brightness and sound adapters, on top of test doubles. A
// test sets up a double, sends a command by name and then checks both the answer and what reached
// the double.
class Dispatcher : public ::testing::Test {
 protected:
  Dispatcher() {
    for (const char* label : {"panel", "welcome", "settings"}) app->add_window(label);
    ports.programs.osascript = osascript.path();
    ports.programs.networksetup = networksetup.path();
    location.status = 4;  // when-in-use permission granted: scans do not wait
    // These counters are static and outlive a single test, so each test sets them back before it
    // counts.
    FakeDisplay::set_calls = 0;
    FakeDisplay::last_set = -1.0f;
  }
  // Members are destroyed only after this body, so the runtime is shut down while the ports, the
  // state and the doubles that background commands work on still exist.
  ~Dispatcher() override { app->shutdown_runtime(); }

  // Sends one call from the panel; answers what handle_invoke returned.
  bool send(const std::string& name, shell::Payload payload, RecordingResolver& answer,
            const std::string& from = "panel") {
    auto call = shell::fake::make_call(app, from, name, std::move(payload), answer);
    // True means that the name was recognized and the call taken, even if its answer is an error.
    // False leaves the call unanswered.
    return handle_invoke(ports, state, call);
  }
  // A call that must be taken and answered (waiting for background tasks).
  RecordingResolver answered(const std::string& name, shell::Payload payload = json::object()) {
    // Uses EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns
    // a value. The wait lets callers treat commands that answer at once and those that answer from
    // the background alike.
    RecordingResolver answer;
    EXPECT_TRUE(send(name, std::move(payload), answer)) << name;
    EXPECT_TRUE(answer.wait_for_answer()) << name;
    return answer;
  }

  // Declared first and therefore destroyed last, after everything that may refer to it.
  std::shared_ptr<FakeApp> app = FakeApp::create();
  AppState state;
  FakeProgram osascript;
  FakeProgram networksetup;
  FakeEntryPoints brightness;
  FixedMemory memory;
  doubles::FakeProcesses processes;
  doubles::FakeWifi wifi;
  doubles::FakeLocation location;
  doubles::FakeWorkspace workspace;
  doubles::FakeSharing sharing;
  // Has to come after the entry points it is built on, since members are constructed in the order
  // they are declared.
  DisplayServicesBrightness display{brightness};
  // The ports refer to the doubles above, so a change that a test makes to wifi or workspace is
  // seen by the next command. The program paths are still empty here; the constructor body fills
  // them in.
  platform::Ports ports{
      .programs = {},
      .sound = sound,
      .brightness = display,
      .memory = memory,
      .processes = processes,
      .wifi = wifi,
      .location = location,
      .workspace = workspace,
      .sharing = sharing,
  };
  // After the ports: it runs the osascript that ports.programs names at each call.
  OsascriptSoundOutput sound{ports.programs};
};

// Bad arguments are rejected with a plain JSON string, unlike failures of the command itself. Only
// the start is compared, such as "invalid args `value` for command `set_volume`: ", because the
// rest describes the particular mistake.
void expect_argument_error(const RecordingResolver& answer, const std::string& key,
                           const std::string& command) {
  ASSERT_TRUE(answer.answered());
  EXPECT_FALSE(answer.ok());
  const json value = answer.json();
  ASSERT_TRUE(value.is_string()) << answer.text();
  EXPECT_TRUE(value.get<std::string>().starts_with("invalid args `" + key + "` for command `" +
                                                   command + "`: "))
      << value;
}

// A command that ran and failed is rejected with an object of exactly two keys, kind and message.
// The raw text is checked as well, since the parsed value cannot show which key was written first.
void expect_command_error(const RecordingResolver& answer, const std::string& kind) {
  ASSERT_TRUE(answer.answered());
  EXPECT_FALSE(answer.ok());
  const json value = answer.json();
  ASSERT_TRUE(value.is_object()) << answer.text();
  EXPECT_EQ(value.size(), 2u);
  EXPECT_EQ(value.value("kind", ""), kind) << answer.text();
  EXPECT_TRUE(value.contains("message"));
  EXPECT_TRUE(answer.text().starts_with("{\"kind\":")) << answer.text();
}

TEST_F(Dispatcher, NamesAreMatchedExactlyAndOthersAreLeftUnanswered) {
  // Near misses of a real name: other letter case, surrounding white space, a cut or lengthened
  // name, and the empty name. A lookup that trimmed, folded case or matched prefixes would take at
  // least one of them.
  for (const std::string name :
       {"GET_VOLUME", "get_volume ", " get_volume", "get_", "get", "", "Get_Volume", "get_volume\n",
        "plugin:event|listen", "scan_network", "get_volumes"}) {
    RecordingResolver answer;
    EXPECT_FALSE(send(name, json::object(), answer)) << name;
    EXPECT_FALSE(answer.answered()) << name;
  }
  // Shows that none of the near misses started the work before being turned away.
  EXPECT_TRUE(osascript.calls().empty());
}

TEST_F(Dispatcher, AllTwentyTwoCommandsAreTakenAndAnswered) {
  osascript.respond("1");
  const char* names[] = {"get_volume",     "set_volume",     "get_muted",     "set_muted",
                         "get_brightness", "set_brightness", "get_wifi",      "set_wifi",
                         "get_network",    "scan_networks",  "join_network",  "get_memory",
                         "list_apps",      "force_quit",     "capabilities",  "open_panel",
                         "hide_panel",     "fit_panel",      "open_settings", "show_welcome",
                         "close_welcome",  "share_link"};
  // The payload is empty, so commands that need arguments answer with an argument error. That
  // still counts: the point is that each name is taken and gets exactly one answer, neither none
  // nor two.
  for (const char* name : names) {
    RecordingResolver answer;
    EXPECT_TRUE(send(name, json::object(), answer)) << name;
    EXPECT_TRUE(answer.wait_for_answer()) << name;
    EXPECT_EQ(answer.answer_count(), 1) << name;
  }
}

TEST_F(Dispatcher, SetVolumeCapsAtOneHundred) {
  EXPECT_EQ(answered("set_volume", json{{"value", 100}}).text(), "null");
  EXPECT_EQ(answered("set_volume", json{{"value", 250}}).text(), "null");
  const auto calls = osascript.calls();
  ASSERT_EQ(calls.size(), 2u);
  // Index 0 is the first argument after the program, so index 1 is the script text. The value 250
  // is lowered to 100 and not refused.
  EXPECT_EQ(calls[0].at(1), "set volume output volume 100");
  EXPECT_EQ(calls[1].at(1), "set volume output volume 100");
}

TEST_F(Dispatcher, SetVolumeRefusesWhatIsNotALevelAndChangesNothing) {
  // The value must first be a whole number from 0 to 255, and only then is it capped at 100. So
  // 250 is accepted but 256 is refused. 5e1 equals fifty but is parsed as a floating-point number,
  // so it is refused too, and keys are matched by exact letter case.
  for (const json& payload :
       {json{{"value", 256}}, json{{"value", -1}}, json::parse(R"({"value": 50.5})"),
        json{{"value", "50"}}, json::object(), json::parse(R"({"value": 5e1})"),
        json{{"Value", 50}}}) {
    expect_argument_error(answered("set_volume", payload), "value", "set_volume");
  }
  // A raw payload has no keys to look up. Its bytes spell 50, yet the answer is the same error as
  // for a missing value.
  expect_argument_error(answered("set_volume", shell::RawPayload{{'5', '0'}}), "value",
                        "set_volume");
  // After eight refusals no script has been run, so arguments are checked before the sound output
  // is touched.
  EXPECT_TRUE(osascript.calls().empty());
}

TEST_F(Dispatcher, SetBrightnessCapsAndRefusesLikeSetVolume) {
  EXPECT_EQ(answered("set_brightness", json{{"value", 255}}).text(), "null");
  // 255 is capped to 100 percent, which is 1.0 on the display's scale from 0 to 1.
  EXPECT_EQ(FakeDisplay::last_set.load(), 1.0f);
  expect_argument_error(answered("set_brightness", json{{"value", 256}}), "value",
                        "set_brightness");
  // Only the accepted call reached the display.
  EXPECT_EQ(FakeDisplay::set_calls.load(), 1);
}

TEST_F(Dispatcher, SetMutedNeedsABoolean) {
  // The number 1 is not accepted in place of true.
  expect_argument_error(answered("set_muted", json{{"muted", 1}}), "muted", "set_muted");
  EXPECT_TRUE(osascript.calls().empty());
  EXPECT_EQ(answered("set_muted", json{{"muted", false}}).text(), "null");
  // The first recorded call belongs to the valid request, which confirms that the refused one ran
  // nothing.
  EXPECT_EQ(osascript.calls().at(0).at(1), "set volume output muted false");
}

TEST_F(Dispatcher, LevelsAreBareDecimalDigits) {
  // Readings are held to 0 through 100: 250 answers 100 and -4 answers 0. The answer's text is
  // compared, so a quoted or fractional number would fail even if its value were equal.
  for (const auto& [output, text] : std::vector<std::pair<std::string, std::string>>{
           {"0", "0"}, {"7", "7"}, {"100", "100"}, {"250", "100"}, {"-4", "0"}}) {
    osascript.respond(output);
    auto answer = answered("get_volume");
    EXPECT_TRUE(answer.ok());
    EXPECT_EQ(answer.text(), text);
  }
  FakeDisplay::reported = 0.125f;
  // 0.125 is 12.5 percent, and the half is rounded up to 13.
  EXPECT_EQ(answered("get_brightness").text(), "13");
}

TEST_F(Dispatcher, CommandsWithoutArgumentsIgnoreThePayload) {
  osascript.respond("42");
  // An object with a foreign key, an array, null and raw bytes: none of these shapes may cause an
  // argument error where no argument is read.
  for (const shell::Payload& payload :
       {shell::Payload(json{{"unrelated", true}}), shell::Payload(json::array({1, 2})),
        shell::Payload(json()), shell::Payload(shell::RawPayload{{1, 2}})}) {
    EXPECT_EQ(answered("get_volume", payload).text(), "42");
  }
}

TEST_F(Dispatcher, BooleanReadingsAnswerTrueOrFalse) {
  osascript.respond("true");
  EXPECT_EQ(answered("get_muted").text(), "true");
  networksetup.respond_to("-listallhardwareports", "Hardware Port: Wi-Fi\nDevice: en0");
  networksetup.respond_to("-getairportpower", "Wi-Fi Power (en0): Off");
  EXPECT_EQ(answered("get_wifi").text(), "false");
  EXPECT_EQ(answered("set_wifi", json{{"enabled", true}}).text(), "null");
  // The device name en0 comes from the listing given above, and true is passed on as the word on.
  EXPECT_EQ(networksetup.calls().back(),
            (std::vector<std::string>{"-setairportpower", "en0", "on"}));
  expect_argument_error(answered("set_wifi", json{{"enabled", "on"}}), "enabled", "set_wifi");
}

TEST_F(Dispatcher, BodyFailuresRejectWithTheErrorObject) {
  // Three stages of failure, each with a kind of its own: output that is not a number is parse, a
  // program that exits with 1 is command, and a program that cannot be started is spawn.
  osascript.respond("missing value");
  auto volume = answered("get_volume");
  expect_command_error(volume, "parse");
  // The message quotes the output that could not be read, so the cause can be seen from the answer
  // alone.
  EXPECT_EQ(volume.json()["message"],
            "could not parse output of `osascript output volume`: missing value");
  osascript.respond("", 1, "denied");
  expect_command_error(answered("set_volume", json{{"value", 3}}), "command");
  ports.programs.osascript = "/nonexistent/osascript";
  expect_command_error(answered("get_muted"), "spawn");
}

TEST_F(Dispatcher, RecordsAreWrittenCompactlyInTheirKeyOrder) {
  // The text is compared because parsing it would lose the order of the keys and any extra spaces.
  EXPECT_EQ(answered("get_memory").text(), R"({"used":4194304,"total":8589934592})");
  wifi.ssid = "Home";
  wifi.rssi = -50;
  EXPECT_EQ(answered("get_network").text(), R"({"ssid":"Home","hidden":false})");
  // Without a name the network is still reported, with null for the name and hidden set to true.
  // This is an answer and not an error.
  wifi.ssid.reset();
  EXPECT_EQ(answered("get_network").text(), R"({"ssid":null,"hidden":true})");
  // With no Wi-Fi class to ask, the command is rejected, which keeps an unsupported system apart
  // from a hidden network.
  wifi.has_class = false;
  expect_command_error(answered("get_network"), "unsupported");
}

TEST(DispatcherWriter, AResultTheWriterCannotWriteIsRejectedWithItsComplaint) {
  // Bytes that are not UTF-8 deep inside a result, as a port could hand them over.
  nlohmann::ordered_json result = nlohmann::ordered_json::array();
  // In UTF-8 the byte E9 opens a three-byte sequence, so on its own at the end of a string it is
  // invalid and the JSON library refuses to write it. That refusal must come back as an error
  // value and not as an exception.
  result.push_back({{"pid", 100}, {"name", "Caf\xE9"}});
  const auto text = result_text(result);
  ASSERT_FALSE(text) << *text;
  ASSERT_TRUE(text.error().is_string()) << text.error();
  EXPECT_NE(text.error().get<std::string>().find("UTF-8"), std::string::npos) << text.error();
  // C3 A9 is the UTF-8 form of the same letter. With this one change the result can be written, so
  // the bytes were the only obstacle.
  result.back()["name"] = "Caf\xC3\xA9";
  EXPECT_EQ(result_text(result), "[{\"pid\":100,\"name\":\"Caf\xC3\xA9\"}]");
}

TEST_F(Dispatcher, ApplicationTextsThatAreNotUtf8AreListedAsLatin1) {
  // An application as the workspace gives it: its name, identifier and path
  // in Latin-1, not UTF-8.
  workspace.apps = {
      doubles::app(100, "Caf\xE9", "com.example.caf\xE9", "/Applications/Caf\xE9.app")};
  // The list joins the application with the process of the same pid, which supplies the start time
  // and the memory figure. The process belongs to the user's own uid.
  processes.add(100)
      .user(processes.self_uid)
      .started(1'700'000'123, 456)
      .exe("/Applications/Caf\xE9.app/Contents/MacOS/Caf\xE9")
      .memory(50);
  auto answer = answered("list_apps");
  ASSERT_TRUE(answer.ok()) << answer.text();
  ASSERT_EQ(answer.json().size(), 1u) << answer.text();
  const json listed = answer.json()[0];
  // The single byte E9 becomes the two bytes C3 A9, and the identifier and the path are converted
  // in the same way.
  EXPECT_EQ(listed["name"], "Caf\xC3\xA9");
  EXPECT_EQ(listed["bundleId"], "com.example.caf\xC3\xA9");
  EXPECT_EQ(listed["path"], "/Applications/Caf\xC3\xA9.app");
  EXPECT_EQ(listed["bytes"], 50u);
  // Force quit knows the application by the identifier as it was listed.
  const json quit = {{"pid", 100},
                     {"kind", "app"},
                     {"bundleId", listed["bundleId"]},
                     {"startedAt", listed["startedAt"]}};
  // The request carries the converted identifier while the workspace still holds the Latin-1 one.
  // The two match only if force quit converts the text just as the listing does.
  EXPECT_TRUE(answered("force_quit", quit).ok());
  EXPECT_EQ(workspace.terminated_pids(), std::vector<std::int32_t>{100});
}

TEST_F(Dispatcher, EmptyRunningAppsListIsAnEmptyArray) {
  // An empty list must still be written as an array and not as null.
  EXPECT_EQ(answered("list_apps").text(), "[]");
  workspace.has_workspace_class = false;
  expect_command_error(answered("list_apps"), "unsupported");
}

TEST_F(Dispatcher, ForceQuitArgumentsAreCheckedBeforeAnythingIsSignalled) {
  const json valid = {{"pid", 4242}, {"kind", "process"}, {"bundleId", ""}, {"startedAt", 10}};
  // Builds a copy of the valid request with one field replaced, so each refusal can be blamed on
  // that field alone.
  auto with = [&](const std::string& key, const json& value) {
    json payload = valid;
    payload[key] = value;
    return payload;
  };
  // Covers a kind in the wrong case, an unknown kind, a negative and a fractional start time, and
  // wrong types. The pid 4294967296 is 2 to the power of 32, one more than 32 bits can hold;
  // cutting it down would turn it into 0.
  const std::pair<std::string, json> refused[] = {
      {"kind", "App"},       {"kind", "service"}, {"startedAt", -5}, {"startedAt", 1.5},
      {"pid", 4294967296LL}, {"bundleId", 5},     {"pid", "4242"},
  };
  for (const auto& [key, value] : refused) {
    // The error has to name the very field that was changed, which shows that the other fields
    // were accepted.
    expect_argument_error(answered("force_quit", with(key, value)), key, "force_quit");
  }
  json missing = valid;
  missing.erase("startedAt");
  expect_argument_error(answered("force_quit", missing), "startedAt", "force_quit");
  // Even the requests with a usable pid signalled nothing, as every argument is read before any
  // action is taken.
  EXPECT_TRUE(processes.signals().empty());
}

TEST_F(Dispatcher, FitPanelNeedsBothDimensions) {
  auto panel = app->window("panel");
  // Removes what setting up the window has logged, so the emptiness check below concerns only the
  // refused call.
  panel->clear_log();
  expect_argument_error(answered("fit_panel", json{{"width", 380}}), "height", "fit_panel");
  EXPECT_TRUE(panel->log().empty());
  EXPECT_EQ(answered("fit_panel", json::parse(R"({"width": 380, "height": 640.5})")).text(),
            "null");
  const auto log = panel->log();
  // The fractional height reaches the window without rounding. The entry is searched for because
  // the command may log other window calls around it.
  EXPECT_NE(std::ranges::find(log, "set_size 380,640.5"), log.end());
}

TEST_F(Dispatcher, WindowCommandsAnswerNullWithOrWithoutTheirWindow) {
  EXPECT_EQ(answered("open_settings").text(), "null");
  EXPECT_TRUE(app->window("settings")->visible());
  EXPECT_EQ(answered("show_welcome").text(), "null");
  EXPECT_TRUE(app->window("welcome")->visible());
  EXPECT_EQ(answered("close_welcome").text(), "null");
  // The welcome window is hidden and not removed: it can still be looked up, so it can be shown
  // again.
  EXPECT_FALSE(app->window("welcome")->visible());
  // With the windows gone the same commands must still succeed with null, so callers need not know
  // whether a window exists.
  for (const char* label : {"panel", "welcome", "settings"}) app->remove_window(label);
  for (const char* name :
       {"open_panel", "hide_panel", "open_settings", "show_welcome", "close_welcome"}) {
    auto answer = answered(name);
    EXPECT_TRUE(answer.ok()) << name;
    EXPECT_EQ(answer.text(), "null") << name;
  }
  EXPECT_EQ(answered("fit_panel", json{{"width", 1}, {"height", 2}}).text(), "null");
}

TEST_F(Dispatcher, ShareLinkWithoutHeightIsRefusedBeforeTheNativeWindow) {
  auto welcome = app->window("welcome");
  welcome->clear_log();
  RecordingResolver answer;
  ASSERT_TRUE(send("share_link",
                   json{{"url", "https://x.example/"}, {"x", 1}, {"y", 2}, {"width", 3}}, answer,
                   "welcome"));
  // Height is the one argument missing. The answer is checked without a wait, as this command
  // answers before handle_invoke returns.
  expect_argument_error(answer, "height", "share_link");
  // The native handle is never asked for, so a bad request is refused before the window system is
  // involved.
  for (const auto& entry : welcome->log()) EXPECT_NE(entry, "native_window_handle");
}

TEST_F(Dispatcher, ShareLinkFailuresArePlainTexts) {
  const json payload = {
      {"url", "https://x.example/"}, {"x", 40}, {"y", 500.5}, {"width", 120}, {"height", 36}};
  // Makes the window's next step fail after the arguments have been read. The rejection is then a
  // plain string, unlike the object with kind and message that other commands give.
  app->window("welcome")->fail("native_window_handle");
  RecordingResolver no_window;
  ASSERT_TRUE(send("share_link", payload, no_window, "welcome"));
  EXPECT_FALSE(no_window.ok());
  ASSERT_TRUE(no_window.json().is_string()) << no_window.text();
  EXPECT_TRUE(no_window.json().get<std::string>().starts_with("no native window: "));

  RecordingResolver not_a_webview_window;
  auto call = shell::fake::make_call(app, "welcome", "share_link", payload, not_a_webview_window);
  // The call comes from a webview whose label no longer equals its window's label, and that
  // mismatch is what gets it refused.
  call.webview->label = "embedded";
  ASSERT_TRUE(handle_invoke(ports, state, call));
  EXPECT_EQ(not_a_webview_window.json(), json(std::string(shell::kNotWebviewWindowText)));
}

TEST_F(Dispatcher, JoinReadsItsArgumentsInTheBackgroundAndReachesTheBody) {
  wifi.scan_result = std::vector<doubles::NetworkSpec>{doubles::network("Home", -50, true, 1)};
  EXPECT_EQ(answered("join_network", json{{"ssid", "Home"}}).text(), "null");
  EXPECT_EQ(answered("join_network", json{{"ssid", "Home"}, {"password", nullptr}}).text(), "null");
  EXPECT_EQ(answered("join_network", json{{"ssid", "Home"}, {"password", "pw"}}).text(), "null");
  const auto joins = wifi.associations();
  ASSERT_EQ(joins.size(), 3u);
  // A missing password and an explicit null both arrive as no password. Neither may turn into an
  // empty string, which would be a password of its own.
  EXPECT_EQ(joins[0].password, std::nullopt);
  EXPECT_EQ(joins[1].password, std::nullopt);
  EXPECT_EQ(joins[2].password, "pw");
}

TEST_F(Dispatcher, TheLocationManagerThatAskedIsKeptByTheRunsState) {
  // Replaces the granted status set by the fixture, so the scan has to ask for permission and wait
  // for the answer, here 4.
  location.status = 0;  // never asked
  location.answer_on_request = 4;
  EXPECT_TRUE(answered("scan_networks").ok());
  EXPECT_EQ(location.managers_made(), 1);
  EXPECT_EQ(location.requests(), 1);
  // The run's state owns the manager, so it outlives the scan that created it.
  EXPECT_TRUE(state.location_manager->holds_manager());
  EXPECT_EQ(location.live_objects(), 1) << "the manager is kept once the scan has ended";
}

TEST_F(Dispatcher, JoinWithBadArgumentsIsRefusedBeforeAnyWifiWork) {
  expect_argument_error(answered("join_network", json{{"password", "pw"}}), "ssid", "join_network");
  expect_argument_error(answered("join_network", json{{"ssid", "Home"}, {"password", 5}}),
                        "password", "join_network");
  // The arguments are read in the background task, yet still before the first Wi-Fi step: neither
  // a power request nor a scan was recorded.
  EXPECT_TRUE(wifi.power_requests().empty());
  EXPECT_TRUE(wifi.scans().empty());
}

TEST_F(Dispatcher, BackgroundCommandsReturnAtOnceAndAnswerFromAnotherThread) {
  // A resolver that notes the thread it was answered on.
  struct ThreadNote {
    std::mutex mutex;
    std::condition_variable done;
    std::vector<std::thread::id> threads;
  };
  // Every task's scan waits here until the test opens the gate, which it does
  // only once all three dispatches have returned. A dispatch that waited for
  // its task would leave the task waiting in vain until the time-out.
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    int passed_while_shut = 0;
    void pass() {
      std::unique_lock lock(mutex);
      // The predicate lets a task that arrives after the opening pass at once and guards against
      // spurious wake-ups. After 30 seconds the task goes on and is counted, so a dispatch that
      // blocks shows up as a failed check and not as a hang.
      if (!opened.wait_for(lock, std::chrono::seconds(30), [this] { return open; })) {
        ++passed_while_shut;
      }
    }
  };
  auto note = std::make_shared<ThreadNote>();
  auto gate = std::make_shared<Gate>();
  // The hook holds its own share of the gate, so the gate stays alive for as long as a task could
  // still reach it.
  wifi.before_scan = [gate] { gate->pass(); };
  auto resolver = [note] {
    return shell::Resolver([note](shell::InvokeAnswer) {
      std::lock_guard lock(note->mutex);
      note->threads.push_back(std::this_thread::get_id());
      note->done.notify_all();
    });
  };
  auto webview = std::make_shared<shell::Webview>(shell::Webview{"panel", "panel", app});
  for (int i = 0; i < 2; ++i) {
    shell::CommandCall scan{webview, "scan_networks", json::object(), resolver()};
    EXPECT_TRUE(handle_invoke(ports, state, scan));
  }
  shell::CommandCall join{webview, "join_network", json{{"ssid", "Nowhere"}}, resolver()};
  EXPECT_TRUE(handle_invoke(ports, state, join));
  {
    // No scan has been let through yet, so an answer at this point could not have come from
    // finished work.
    std::lock_guard lock(note->mutex);
    EXPECT_TRUE(note->threads.empty()) << "answered before the scans were let through";
  }
  {
    std::lock_guard lock(gate->mutex);
    // The flag is set under the lock so that a task cannot test it, find it shut and then miss the
    // notification that follows.
    gate->open = true;
  }
  gate->opened.notify_all();
  std::unique_lock lock(note->mutex);
  // Three answers are due, two scans and one join. The predicate counts them, so answers given
  // before this wait began are not lost.
  ASSERT_TRUE(note->done.wait_for(lock, std::chrono::minutes(2),
                                  [&] { return note->threads.size() == 3; }));
  for (const auto& id : note->threads) EXPECT_NE(id, std::this_thread::get_id());
  // Taken while the note's lock is held. A task takes these two locks one at a time, so the order
  // cannot cause a deadlock.
  std::lock_guard gate_lock(gate->mutex);
  EXPECT_EQ(gate->passed_while_shut, 0) << "a dispatch waited for its task";
  // The join scanned as well, so it really did wait at the gate along with the two scans.
  EXPECT_EQ(wifi.scans().size(), 3u);
}

// A Wi-Fi framework whose lookup waits until the test lets it go (or, should
// the command wait for it, a deadline passes), then finds no client class.
class HeldWifi final : public platform::WifiFramework {
 public:
  platform::WifiClientClass* find_client_class() override {
    std::unique_lock lock(guard_);
    // The flag is tested before waiting, so a release that comes first is not missed. The deadline
    // of 10 seconds lets a command that waits in the caller's thread come back and fail the test.
    released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
    return nullptr;
  }
  void release() {
    const std::lock_guard lock(guard_);
    // Set under the same lock as the wait, then announced to all waiters. Once released, it stays
    // released, and later lookups return at once.
    release_ = true;
    released_.notify_all();
  }

 private:
  std::mutex guard_;
  std::condition_variable released_;
  bool release_ = false;
};

TEST_F(Dispatcher, CapabilitiesGiveTheCallBackWhileAProbeStillWaits) {
  osascript.respond("1");
  HeldWifi held;
  // A second set of ports that shares all the fixture's doubles except Wi-Fi, whose lookup is held
  // back.
  const platform::Ports waiting{.programs = ports.programs,
                                .sound = ports.sound,
                                .brightness = ports.brightness,
                                .memory = ports.memory,
                                .processes = ports.processes,
                                .wifi = held,
                                .location = ports.location,
                                .workspace = ports.workspace,
                                .sharing = ports.sharing};
  RecordingResolver answer;
  auto call = shell::fake::make_call(app, "panel", "capabilities", json::object(), answer);
  ASSERT_TRUE(handle_invoke(waiting, state, call));
  // The probe is still blocked here, so an answer already given would mean that the call had
  // waited for it to time out.
  EXPECT_FALSE(answer.answered()) << "the caller was held until the probe gave up";
  held.release();
  // Also keeps the held framework and these ports, which are locals, alive until the background
  // work has answered.
  ASSERT_TRUE(answer.wait_for_answer());
  // With no client class found, the command still succeeds and reports the network as simulated.
  EXPECT_EQ(answer.json()["network"], "simulated");
}

TEST(RespondLevel, DigitsOrTheRejectionValue) {
  // Calls the writer directly, without the dispatcher, so the digits are tested apart from how a
  // level was read.
  for (const auto& [level, text] : std::vector<std::pair<std::uint8_t, std::string>>{
           {0, "0"}, {7, "7"}, {42, "42"}, {100, "100"}}) {
    RecordingResolver answer;
    auto resolver = answer.resolver();
    respond_level(resolver, level);
    EXPECT_TRUE(answer.ok());
    EXPECT_EQ(answer.text(), text);
  }
  RecordingResolver answer;
  auto resolver = answer.resolver();
  // In place of a level the writer is given an error value, and it must reject with exactly that
  // value, keys in the same order, adding nothing.
  respond_level(resolver, std::unexpected(json{{"kind", "platform"}, {"message", "m"}}));
  EXPECT_FALSE(answer.ok());
  EXPECT_EQ(answer.text(), R"({"kind":"platform","message":"m"})");
}

}  // namespace
}  // namespace qp
