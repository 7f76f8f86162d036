// The capabilities probe: the order of the six probes and of the keys, and
// the readings through fixture programs and the ports' doubles.
#include "commands/capabilities.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>

#include "doubles/fake_display.hpp"
#include "doubles/fake_location.hpp"
#include "doubles/fake_processes.hpp"
#include "doubles/fake_sharing.hpp"
#include "doubles/fake_wifi.hpp"
#include "doubles/fake_workspace.hpp"
#include "fake_program.hpp"
#include "platform/host_memory.hpp"
#include "platform/macos/osascript_sound_output.hpp"

namespace qp {
namespace {

using qp::testing::FakeProgram;

// Checks how probe_capabilities turns six yes-or-no probes into a JSON object of "native" and
// "simulated" entries. The first tests pass plain lambdas, so they control each result and see how
// the probes are run. They share state under a mutex because probes may run at the same time, and
// names are sorted before comparing because the running order is not fixed. The SystemProbes tests
// build the probes from fakes and two scripted programs instead. There a test changes a fake first
// and then calls run(), which does the probing.
TEST(Capabilities, AllSixProbesRunOnceEvenAfterFailures) {
  std::mutex guard;
  std::vector<std::string> ran;
  auto probe = [&](std::string name, bool ok) {
    return [&guard, &ran, name, ok] {
      const std::lock_guard lock(guard);
      ran.push_back(name);
      return ok;
    };
  };
  const CapabilityProbes probes{probe("volume", false),    probe("mute", false),
                                probe("brightness", true), probe("wifi", false),
                                probe("network", true),    probe("memory", false)};
  const Capabilities result = probe_capabilities(probes);
  std::ranges::sort(ran);
  EXPECT_EQ(
      ran, (std::vector<std::string>{"brightness", "memory", "mute", "network", "volume", "wifi"}));
  EXPECT_EQ(result.to_json_text(),
            R"({"volume":"simulated","mute":"simulated","brightness":"native",)"
            R"("wifi":"simulated","network":"native","memory":"simulated"})");
}

// Each probe reads as native only once all six are under way at the same
// time: probed one after another, the first gives up at the deadline and
// the others find it passed.
TEST(Capabilities, TheProbesRunSideBySideSoASilentServiceIsWaitedForOnce) {
  std::mutex guard;
  std::condition_variable arrived;
  int started = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const auto probe = [&] {
    std::unique_lock lock(guard);
    // The count is raised under the same mutex the wait uses, so no probe can miss the moment it
    // reaches six.
    ++started;
    arrived.notify_all();
    // Waiting releases the lock, which lets the other probes raise the count. The result is the
    // condition's value at the end: true once six have started, false if the deadline passes
    // first.
    return arrived.wait_until(lock, deadline, [&] { return started == 6; });
  };
  const CapabilityProbes probes{probe, probe, probe, probe, probe, probe};
  // A default Capabilities stands for all six native, so one probe that timed out is enough to
  // fail this.
  EXPECT_EQ(probe_capabilities(probes), Capabilities{});
}

TEST(Capabilities, EachFlagDecidesItsOwnKeyOnly) {
  const char* keys[] = {"volume", "mute", "brightness", "wifi", "network", "memory"};
  for (int failing = 0; failing < 6; ++failing) {
    CapabilityProbes probes;
    // slots and order must stay parallel: slots[i] is the probe behind the key order[i]. Both
    // differ from the order in keys, so a probe wired to the wrong key shows up. With failing = 1
    // the wifi probe fails, and the fourth key of the JSON must be the simulated one.
    std::function<bool()>* slots[] = {&probes.volume, &probes.wifi,    &probes.mute,
                                      &probes.memory, &probes.network, &probes.brightness};
    for (auto* slot : slots) *slot = [] { return true; };
    const char* order[] = {"volume", "wifi", "mute", "memory", "network", "brightness"};
    *slots[failing] = [] { return false; };
    // ordered_json keeps the keys as they stand in the text. The plain json type would sort them
    // by name and hide a wrong order.
    const auto json = nlohmann::ordered_json::parse(probe_capabilities(probes).to_json_text());
    ASSERT_EQ(json.size(), 6u);
    int index = 0;
    for (const auto& [key, value] : json.items()) {
      EXPECT_EQ(key, keys[index++]);
      EXPECT_EQ(value, key == order[failing] ? "simulated" : "native") << key;
    }
  }
}

// The caller keeps has_entries between calls: the first call finds it false, writes no comma and
// sets it, so the second starts with a comma. The last argument is true for simulated, the reverse
// of a probe's result. The braces are left to the caller.
TEST(Capabilities, EntryWriterPutsCommasBetweenEntries) {
  std::string object;
  bool has_entries = false;
  write_capability_entry(object, has_entries, "volume", false);
  EXPECT_TRUE(has_entries);
  write_capability_entry(object, has_entries, "mute", true);
  EXPECT_EQ(object, R"("volume":"native","mute":"simulated")");
}

// Host memory with fixed answers; a test changes only total to make the memory reading fail.
class FixedMemory final : public platform::HostMemory {
 public:
  std::optional<std::uint64_t> memsize() override { return total; }
  std::optional<platform::VmPageCounters> vm_statistics() override {
    return platform::VmPageCounters{};
  }
  std::uint64_t page_size() override { return 4096; }
  std::optional<std::uint64_t> total = 1ull << 30;
};

class SystemProbes : public ::testing::Test {
 protected:
  // The defaults describe a machine on which each reading works. Wi-Fi power is off here and still
  // counts as native: what matters is that the state can be read, not what it is.
  SystemProbes() {
    osascript.respond_to("-e", "output volume of (get volume settings)", "40\n", 0);
    osascript.respond_to("-e", "output muted of (get volume settings)", "false\n", 0);
    networksetup.respond_to("-listallhardwareports", "Hardware Port: Wi-Fi\nDevice: en0\n");
    networksetup.respond_to("-getairportpower", "Wi-Fi Power (en0): Off\n");
    ports.programs.osascript = osascript.path();
    ports.programs.networksetup = networksetup.path();
  }
  // The probes are built anew from the ports at each call, so changes made to a fake beforehand
  // take effect. The network result comes from the argument, not from a fake.
  std::string run(bool network_ok = true) {
    return probe_capabilities(system_probes(ports, [network_ok] { return network_ok; }))
        .to_json_text();
  }

  FakeProgram osascript;
  FakeProgram networksetup;
  doubles::FakeBrightness brightness;
  FixedMemory memory;
  doubles::FakeProcesses processes;
  doubles::FakeWifi wifi;
  doubles::FakeLocation location;
  doubles::FakeWorkspace workspace;
  doubles::FakeSharing sharing;
  platform::Ports ports{platform::Ports{
      .programs = {},
      .sound = sound,
      .brightness = brightness,
      .memory = memory,
      .processes = processes,
      .wifi = wifi,
      .location = location,
      .workspace = workspace,
      .sharing = sharing,
  }};
  // After the ports: it runs the osascript that ports.programs names at each call.
  OsascriptSoundOutput sound{ports.programs};
};

TEST_F(SystemProbes, EveryReadingWorkingIsAllNative) {
  EXPECT_EQ(run(), R"({"volume":"native","mute":"native","brightness":"native",)"
                   R"("wifi":"native","network":"native","memory":"native"})");
  // Four program runs: two osascript, then the listing and the power query.
  EXPECT_EQ(osascript.calls().size(), 2u);
  EXPECT_EQ(networksetup.calls().size(), 2u);
}

TEST_F(SystemProbes, FailingAutomationMakesVolumeAndMuteSimulatedAndGoesOn) {
  // FakeProgram keeps one answer for each pair of arguments, so this replaces the constructor's
  // answer for the same query.
  osascript.respond_to("-e", "output volume of (get volume settings)", "", 1);
  osascript.respond_to("-e", "output muted of (get volume settings)", "", 1);
  EXPECT_EQ(run(), R"({"volume":"simulated","mute":"simulated","brightness":"native",)"
                   R"("wifi":"native","network":"native","memory":"native"})");
}

TEST_F(SystemProbes, NoWifiHardwareMakesWifiAndNetworkSimulated) {
  // The device is still en0 and only the port's name has changed, so the name must decide. The
  // network key turns simulated because of run(false), not because of this listing.
  networksetup.respond_to("-listallhardwareports", "Hardware Port: Ethernet\nDevice: en0\n");
  EXPECT_EQ(run(false), R"({"volume":"native","mute":"native","brightness":"native",)"
                        R"("wifi":"simulated","network":"simulated","memory":"native"})");
}

TEST_F(SystemProbes, UnreadableBrightnessOrMemoryOnlyTouchesItsKey) {
  brightness.failure = platform_error("DisplayServicesGetBrightness returned 1");
  // The port does answer here, but a total of zero must count as a failed reading.
  memory.total = 0;
  EXPECT_EQ(run(), R"({"volume":"native","mute":"native","brightness":"simulated",)"
                   R"("wifi":"native","network":"native","memory":"simulated"})");
}

}  // namespace
}  // namespace qp
