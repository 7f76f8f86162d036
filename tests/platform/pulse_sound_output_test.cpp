// Volume and mute on a real PulseAudio server with a null sink, started by the
// test: what the commands set is what pactl reads back, and the other way round.
#include "platform/linux/pulse_sound_output.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>
#include <regex>

#include "commands/capabilities.hpp"
#include "commands/volume.hpp"
#include "doubles/test_ports.hpp"
#include "platform/network_manager_mock.hpp"
#include "support/test_daemons.hpp"

namespace qp {
namespace {

using platform::linux_stand_in::PulseSoundOutput;
using testing::TestSoundServer;

// The percentages of every channel that pactl shows for a sink.
std::vector<int> channel_percents(const std::string& pactl_volume) {
  std::vector<int> percents;
  const std::regex percent(R"(/\s*([0-9]+)%)");
  for (auto it = std::sregex_iterator(pactl_volume.begin(), pactl_volume.end(), percent);
       it != std::sregex_iterator(); ++it) {
    percents.push_back(std::stoi((*it)[1]));
  }
  return percents;
}

// The raw value of every channel that pactl shows for a sink (65536 is 100 %).
std::vector<std::uint32_t> channel_values(const std::string& pactl_volume) {
  std::vector<std::uint32_t> values;
  const std::regex value(R"(:\s*([0-9]+)\s*/)");
  for (auto it = std::sregex_iterator(pactl_volume.begin(), pactl_volume.end(), value);
       it != std::sregex_iterator(); ++it) {
    values.push_back(static_cast<std::uint32_t>(std::stoul((*it)[1])));
  }
  return values;
}

class PulseOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pactl("set-sink-volume @DEFAULT_SINK@ 100%").status, 0);
    ASSERT_EQ(pactl("set-sink-mute @DEFAULT_SINK@ 0").status, 0);
  }

  testing::ShellRun pactl(const std::string& arguments) const { return server_.pactl(arguments); }
  std::vector<int> sink_percents(const std::string& sink = "@DEFAULT_SINK@") const {
    return channel_percents(pactl("get-sink-volume " + sink).output);
  }

  std::vector<std::uint32_t> sink_values() const {
    return channel_values(pactl("get-sink-volume @DEFAULT_SINK@").output);
  }
  // A six-channel sink becomes the default, its channels at `volume`.
  void use_six_channels(const std::string& volume) const {
    ASSERT_EQ(pactl("load-module module-null-sink sink_name=qp_six_sink channels=6").status, 0);
    ASSERT_EQ(pactl("set-default-sink qp_six_sink").status, 0);
    ASSERT_EQ(pactl("set-sink-volume qp_six_sink " + volume).status, 0);
    ASSERT_EQ(sink_values().size(), 6u);
  }

  // One server per test: each test runs in a process of its own anyway.
  TestSoundServer server_;
  // No short limit here: on a busy machine an answering server may be slow.
  PulseSoundOutput output{server_.address(), testing::kHangLimit};
};

TEST_F(PulseOutput, SetLevelsAreWhatPactlAndTheReadingSee) {
  for (int level : {0, 1, 37, 50, 99, 100}) {
    ASSERT_TRUE(set_volume(output, static_cast<std::uint8_t>(level)).has_value()) << level;
    EXPECT_EQ(sink_percents(), (std::vector<int>{level, level})) << level;
    EXPECT_EQ(get_volume(output), static_cast<std::uint8_t>(level));
  }
}

TEST_F(PulseOutput, ValuesAboveOneHundredSetOneHundred) {
  ASSERT_TRUE(set_volume(output, 255).has_value());
  EXPECT_EQ(sink_percents(), (std::vector<int>{100, 100}));
}

TEST_F(PulseOutput, ReadsTheLoudestChannelRoundedAndCapped) {
  struct Case {
    std::string pactl_volume;  // what the sink is set to
    std::int32_t reported;
    int level;
  };
  const Case cases[] = {
      {"40% 20%", 40, 40},
      {"32768", 50, 50},  // exactly half of the normal volume
      {"33096", 51, 51},  // just over 50.5 %
      {"150%", 150, 100},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(pactl("set-sink-volume @DEFAULT_SINK@ " + c.pactl_volume).status, 0);
    EXPECT_EQ(output.output_volume(), c.reported) << c.pactl_volume;
    EXPECT_EQ(get_volume(output), static_cast<std::uint8_t>(c.level)) << c.pactl_volume;
  }
}

TEST_F(PulseOutput, ChangingTheLevelKeepsTheBalance) {
  ASSERT_EQ(pactl("set-sink-volume @DEFAULT_SINK@ 40% 20%").status, 0);
  ASSERT_TRUE(set_volume(output, 80).has_value());
  EXPECT_EQ(sink_percents(), (std::vector<int>{80, 40}));
}

const std::string kSixChannels = "100% 80% 60% 40% 30% 20%";
const std::vector<int> kSixChannelsAtHalf{50, 40, 30, 20, 15, 10};

// However the sink reached 0, a level set afterwards has the balance back.
TEST_F(PulseOutput, TheBalanceComesBackAfterZero) {
  ASSERT_NO_FATAL_FAILURE(use_six_channels(kSixChannels));
  struct Case {
    const char* how;
    std::function<void(PulseSoundOutput&)> to_zero;
  };
  const Case cases[] = {
      {"set by this program",
       [](PulseSoundOutput& fresh) { ASSERT_TRUE(set_volume(fresh, 0).has_value()); }},
      {"set by another program after a change of ours",
       [this](PulseSoundOutput& fresh) {
         ASSERT_TRUE(set_volume(fresh, 90).has_value());
         ASSERT_EQ(pactl("set-sink-volume @DEFAULT_SINK@ 0%").status, 0);
       }},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(pactl("set-sink-volume @DEFAULT_SINK@ " + kSixChannels).status, 0);
    PulseSoundOutput fresh{server_.address(), testing::kHangLimit};
    c.to_zero(fresh);
    ASSERT_EQ(sink_percents(), (std::vector<int>{0, 0, 0, 0, 0, 0})) << c.how;
    ASSERT_TRUE(set_volume(fresh, 50).has_value());
    EXPECT_EQ(sink_percents(), kSixChannelsAtHalf) << c.how;
  }
}

TEST_F(PulseOutput, GoingDownAndBackGivesTheSameChannels) {
  ASSERT_NO_FATAL_FAILURE(use_six_channels(kSixChannels));
  const auto before = sink_values();
  for (int trip = 0; trip < 30; ++trip) {
    ASSERT_TRUE(set_volume(output, 7).has_value());
    ASSERT_TRUE(set_volume(output, 100).has_value());
  }
  EXPECT_EQ(sink_values(), before);
  EXPECT_EQ(sink_percents(), (std::vector<int>{100, 80, 60, 40, 30, 20}));
}

// Half of an odd value lies halfway between two steps: it rounds up.
TEST_F(PulseOutput, ScaledChannelsRoundToTheNearestStep) {
  ASSERT_NO_FATAL_FAILURE(use_six_channels("65536 52429 39321 26215 19661 13107"));
  ASSERT_TRUE(set_volume(output, 50).has_value());
  EXPECT_EQ(sink_values(), (std::vector<std::uint32_t>{32768, 26215, 19661, 13108, 9831, 6554}));
}

// A balance another program set in between is the one the next change keeps.
TEST_F(PulseOutput, ABalanceSetElsewhereReplacesTheRememberedOne) {
  ASSERT_NO_FATAL_FAILURE(use_six_channels(kSixChannels));
  ASSERT_TRUE(set_volume(output, 30).has_value());
  ASSERT_EQ(pactl("set-sink-volume @DEFAULT_SINK@ 20% 40% 20% 40% 20% 40%").status, 0);
  ASSERT_TRUE(set_volume(output, 80).has_value());
  EXPECT_EQ(sink_percents(), (std::vector<int>{40, 80, 40, 80, 40, 80}));
}

TEST_F(PulseOutput, MuteRoundTrips) {
  for (bool muted : {true, false, true}) {
    ASSERT_TRUE(set_muted(output, muted).has_value());
    EXPECT_EQ(pactl("get-sink-mute @DEFAULT_SINK@").output,
              std::string("Mute: ") + (muted ? "yes" : "no") + "\n");
    EXPECT_EQ(get_muted(output), muted);
  }
  ASSERT_EQ(pactl("set-sink-mute @DEFAULT_SINK@ 0").status, 0);
  EXPECT_EQ(get_muted(output), false);
}

TEST_F(PulseOutput, FollowsTheDefaultSinkAsItChanges) {
  const auto module = pactl("load-module module-null-sink sink_name=qp_other_sink");
  ASSERT_EQ(module.status, 0);
  ASSERT_EQ(pactl("set-default-sink qp_other_sink").status, 0);
  ASSERT_TRUE(set_volume(output, 30).has_value());
  ASSERT_TRUE(set_muted(output, true).has_value());
  EXPECT_EQ(sink_percents("qp_other_sink"), (std::vector<int>{30, 30}));
  EXPECT_EQ(sink_percents("qp_test_sink"), (std::vector<int>{100, 100}));
  EXPECT_EQ(pactl("get-sink-mute qp_test_sink").output, "Mute: no\n");
  ASSERT_EQ(pactl("set-default-sink qp_test_sink").status, 0);
  EXPECT_EQ(get_volume(output), std::uint8_t{100});
  pactl("unload-module " + module.output);
}

TEST_F(PulseOutput, CapabilitiesAreNativeWithTheServer) {
  doubles::TestPorts test;
  const auto found = probe_capabilities(
      system_probes(doubles::with_sound(test.ports, output), [] { return true; }));
  EXPECT_FALSE(found.volume_failed);
  EXPECT_FALSE(found.mute_failed);
}

// Without a server: every call fails with the same platform error, and the
// capabilities say "simulated" for volume and mute.
TEST(PulseOutputWithoutServer, EveryCallFailsAndTheSettingsAreSimulated) {
  PulseSoundOutput output("unix:/nonexistent/qp-pulse/native");
  const std::string expected = "could not reach the sound server: Connection refused";
  auto volume = get_volume(output);
  ASSERT_FALSE(volume.has_value());
  EXPECT_EQ(command_error_kind(volume.error()), "platform");
  EXPECT_EQ(fmt_command_error(volume.error()), expected);
  auto muted = get_muted(output);
  ASSERT_FALSE(muted.has_value());
  EXPECT_EQ(fmt_command_error(muted.error()), expected);
  auto set = set_volume(output, 10);
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(fmt_command_error(set.error()), expected);
  auto mute = set_muted(output, true);
  ASSERT_FALSE(mute.has_value());
  EXPECT_EQ(fmt_command_error(mute.error()), expected);

  doubles::TestPorts test;
  const auto found = probe_capabilities(
      system_probes(doubles::with_sound(test.ports, output), [] { return true; }));
  EXPECT_TRUE(found.volume_failed);
  EXPECT_TRUE(found.mute_failed);
}

TEST(PulseOutputWithoutServer, AServerThatStoppedFailsTheNextCall) {
  auto server = std::make_unique<TestSoundServer>();
  PulseSoundOutput output(server->address(), testing::kHangLimit);
  ASSERT_TRUE(get_volume(output).has_value()) << server->log();
  server->stop();
  auto volume = get_volume(output);
  ASSERT_FALSE(volume.has_value());
  EXPECT_TRUE(fmt_command_error(volume.error()).starts_with("could not reach the sound server: "))
      << fmt_command_error(volume.error());
}

// A socket that takes the connection but never answers: the call gives up
// after its time-out instead of holding the main thread.
TEST(PulseOutputWithoutServer, ASilentServerTimesOut) {
  const test::TempDir folder;
  const std::string path = testing::in_folder(folder, "native");
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);

  PulseSoundOutput output("unix:" + path, std::chrono::milliseconds(200));
  auto volume = get_volume(output);
  ASSERT_FALSE(volume.has_value());
  EXPECT_EQ(fmt_command_error(volume.error()), "the sound server did not answer within 200 ms");
  close(listener);
}

// libpulse starts a sound server of its own when it finds none and may
// (autospawn): the program, run where no server is, never lets it. libpulse
// never autospawns for root, so a root test runs the program as nobody.
TEST(PulseOutputWithoutServer, NoSoundServerIsStartedWhereNoneRuns) {
  const test::TempDir home;
  const std::string started = testing::in_folder(home, "started");
  const std::string server = testing::in_folder(home, "start-server");
  std::ofstream(server) << "#!/bin/sh\ntouch '" << started << "'\n";
  std::filesystem::permissions(server, std::filesystem::perms(0755));
  const std::string config = testing::in_folder(home, "client.conf");
  std::ofstream(config) << "autospawn = yes\n";
  std::filesystem::permissions(config, std::filesystem::perms(0644));

  std::vector<std::string> argv{"/usr/bin/env",
                                "-i",
                                "PATH=/usr/bin:/bin",
                                "HOME=" + home.path().string(),
                                "XDG_RUNTIME_DIR=" + home.path().string(),
                                "PULSE_BINARY=" + server,
                                "PULSE_CLIENTCONFIG=" + config};
  if (getuid() == 0) {
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(chown(home.path().c_str(), kNobody, kNobody), 0);
    for (const char* part :
         {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"})
      argv.emplace_back(part);
  }
  argv.insert(argv.end(), {QP_INVOKE, "get_volume", "{}"});
  const auto run = testing::run_collecting(argv);
  EXPECT_TRUE(run.output.starts_with(
      R"(reject {"kind":"platform","message":"could not reach the sound server)"))
      << run.output;
  EXPECT_FALSE(std::filesystem::exists(started)) << "a sound server was started";
}

}  // namespace
}  // namespace qp
