// An X server that takes the connection and never answers: the running-apps
// list and both roads of force quit fail saying so instead of waiting for it.
// And no X server at all: the list says there is no display.
#include "support/silent_x_server.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "commands/force_quit.hpp"
#include "commands/running_apps.hpp"
#include "doubles/fake_location.hpp"
#include "doubles/fake_sharing.hpp"
#include "doubles/fake_wifi.hpp"
#include "platform/linux/linux_workspace.hpp"
#include "platform/linux/stand_ins.hpp"
#include "support/scoped_env.hpp"

namespace {

using namespace std::chrono_literals;

// The call's answer, run on a thread of its own and waited for far longer
// than any limit: a call that waits for ever fails the test instead of
// holding it (the thread is left behind).
std::optional<std::string> answered(std::function<std::string()> call) {
  auto answer = std::make_shared<std::promise<std::string>>();
  auto future = answer->get_future();
  std::thread([answer, call = std::move(call)] { answer->set_value(call()); }).detach();
  if (future.wait_for(120s) != std::future_status::ready) return std::nullopt;
  return future.get();
}

std::string text_of(const std::expected<void, qp::CommandError>& outcome) {
  return outcome ? "null" : qp::command_error_to_json(outcome.error()).dump();
}

// The machine's own stand-ins around `workspace`, with doubles for the
// facilities these calls never reach.
struct StandInPorts {
  qp::doubles::FakeWifi wifi;
  qp::doubles::FakeLocation location;
  qp::doubles::FakeSharing sharing;

  qp::platform::Ports around(qp::platform::WorkspaceFramework& workspace) {
    return {
        .programs = {},
        .sound = qp::platform::linux_stand_in::sound_output(),
        .brightness = qp::platform::linux_stand_in::display_brightness(),
        .memory = qp::platform::linux_stand_in::host_memory(),
        .processes = qp::platform::linux_stand_in::process_info(),
        .wifi = wifi,
        .location = location,
        .workspace = workspace,
        .sharing = sharing,
    };
  }
};

TEST(SilentXServer, ListAppsAndForceQuitSayTheServerDidNotAnswer) {
  const qp::testing::SilentXServer silent;
  ASSERT_FALSE(silent.name().empty()) << "no free display number";
  const qp::testing::ScopedEnv display("DISPLAY", silent.name().c_str());
  StandInPorts stand_ins;
  // Shared with the threads of the calls, which may outlive a failed test.
  auto workspace = std::make_shared<qp::platform::linux_stand_in::LinuxWorkspace>(
      qp::platform::linux_stand_in::process_info(),
      qp::platform::linux_stand_in::DesktopEntries({}, ""),
      qp::platform::linux_stand_in::SessionSockets{}, 300ms);
  const qp::platform::Ports ports = stand_ins.around(*workspace);
  const std::string silent_error =
      R"({"kind":"platform","message":"the X server did not answer within 300 ms"})";
  // Twice each: the attempt that is still waiting for the server is waited
  // for again, never left to hang a later call.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(answered([&, workspace] {
                auto listed = qp::list_apps(ports);
                return listed ? "listed" : qp::command_error_to_json(listed.error()).dump();
              }),
              silent_error)
        << round;
    EXPECT_EQ(answered([&, workspace] {
                return text_of(qp::force_quit(ports, 999999, qp::AppKind::App, "x.desktop", 0));
              }),
              silent_error)
        << round;
    EXPECT_EQ(answered([&, workspace] {
                return text_of(qp::force_quit(ports, 999999, qp::AppKind::Process, "", 1));
              }),
              silent_error)
        << round;
  }
}

TEST(NoXServer, ListAppsSaysThereIsNoXDisplay) {
  StandInPorts stand_ins;
  // Unset, empty, and a display on this machine that no server has.
  for (const char* display : {static_cast<const char*>(nullptr), "", "unix:29871"}) {
    const qp::testing::ScopedEnv no_display("DISPLAY", display);
    qp::platform::linux_stand_in::LinuxWorkspace workspace(
        qp::platform::linux_stand_in::process_info(),
        qp::platform::linux_stand_in::DesktopEntries({}, ""),
        qp::platform::linux_stand_in::SessionSockets{});
    const qp::platform::Ports ports = stand_ins.around(workspace);
    auto listed = qp::list_apps(ports);
    ASSERT_FALSE(listed) << (display != nullptr ? display : "unset");
    EXPECT_EQ(qp::command_error_to_json(listed.error()).dump(),
              R"({"kind":"platform","message":"no X display to connect to"})")
        << (display != nullptr ? display : "unset");
  }
}

}  // namespace
