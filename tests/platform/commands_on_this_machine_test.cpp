// The program's commands over this machine's stand-ins, which have no sound
// server, no backlight and no share picker to reach.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "lib/dispatcher.hpp"
#include "platform/ports.hpp"
#include "share/share_link.hpp"
#include "shell/double/fake_app.hpp"
#include "shell/double/recording_resolver.hpp"
#include "support/scoped_env.hpp"

namespace qp {
namespace {

using nlohmann::json;
using shell::fake::FakeApp;
using shell::fake::RecordingResolver;

// Runs the command handlers with the ports of the running system and checks what a page receives
// when the hardware is missing. A test sends a call by name and then waits on its resolver, since
// the answer may arrive after the dispatcher has returned. The share test calls its command
// directly and expects the answer by the time the call returns. The runtime is shut down in the
// destructor's body, before the state and the app are destroyed.
class CommandsOnThisMachine : public ::testing::Test {
 protected:
  CommandsOnThisMachine() {
    for (const char* label : {"panel", "welcome", "settings"}) app->add_window(label);
  }
  ~CommandsOnThisMachine() override { app->shutdown_runtime(); }

  // Sends one call from `from` through the dispatcher, which must take it.
  void send(const std::string& name, json payload, RecordingResolver& answer,
            const std::string& from = "panel") {
    auto call = shell::fake::make_call(app, from, name, std::move(payload), answer);
    // The return value only tells that the dispatcher took the call; success or failure of the
    // command shows in the resolver.
    ASSERT_TRUE(handle_invoke(platform::system_ports(), state, call)) << name;
  }

  std::shared_ptr<FakeApp> app = FakeApp::create();
  AppState state;
};

TEST_F(CommandsOnThisMachine, CapabilitiesFindOnlyTheMemoryNative) {
  // No sound server: libpulse goes where PULSE_SERVER points.
  const testing::ScopedEnv no_sound_server("PULSE_SERVER", "unix:/nonexistent/qp-pulse/native");
  RecordingResolver answer;
  send("capabilities", json::object(), answer);
  ASSERT_TRUE(answer.wait_for_answer());
  // The raw text is compared, so the order of the keys is fixed along with their values.
  EXPECT_EQ(answer.text(), R"({"volume":"simulated","mute":"simulated","brightness":"simulated",)"
                           R"("wifi":"simulated","network":"simulated","memory":"native"})");
}

TEST_F(CommandsOnThisMachine, BadBrightnessArgumentIsReportedEvenWhenBrightnessIsUnavailable) {
  RecordingResolver refused;
  // 300 does not fit the 8-bit level, so the call fails while its arguments are read, before any
  // backlight is looked for. That rejection is a plain string, whereas the one for a valid 30 is
  // an object with a kind.
  send("set_brightness", json{{"value", 300}}, refused);
  ASSERT_TRUE(refused.wait_for_answer());
  EXPECT_FALSE(refused.ok());
  EXPECT_TRUE(refused.json().get<std::string>().starts_with(
      "invalid args `value` for command `set_brightness`: "))
      << refused.text();
  RecordingResolver unavailable;
  send("set_brightness", json{{"value", 30}}, unavailable);
  ASSERT_TRUE(unavailable.wait_for_answer());
  EXPECT_FALSE(unavailable.ok());
  EXPECT_EQ(unavailable.json(),
            (json{{"kind", "platform"}, {"message", "this system has no backlight device"}}));
}

TEST_F(CommandsOnThisMachine, ShareIsRejectedSoThePageCopiesTheLink) {
  RecordingResolver answer;
  const json payload = {
      {"url", "https://a.example/"}, {"x", 40}, {"y", 500}, {"width", 120}, {"height", 36}};
  auto made = shell::fake::make_call(app, "welcome", "share_link", payload, answer);
  share_link_command(made, platform::system_ports(), std::make_shared<SharePickerSlot>());
  ASSERT_TRUE(answer.answered());
  EXPECT_FALSE(answer.ok());
  // The rejection is a bare string too, without a kind.
  EXPECT_EQ(answer.json(), json("no share picker on this system"));
}

}  // namespace
}  // namespace qp
