// The ports of the program with doubles for the frameworks and the process
// calls a test works with; brightness and host memory are this machine's.
#pragma once

#include "doubles/fake_location.hpp"
#include "doubles/fake_processes.hpp"
#include "doubles/fake_sharing.hpp"
#include "doubles/fake_sound_output.hpp"
#include "doubles/fake_wifi.hpp"
#include "doubles/fake_workspace.hpp"
#include "platform/linux/stand_ins.hpp"
#include "platform/ports.hpp"

namespace qp::doubles {

struct TestPorts {
  FakeProcesses processes;
  FakeWifi wifi;
  FakeLocation location;
  FakeWorkspace workspace;
  FakeSharing sharing;
  FakeSoundOutput sound;
  platform::Ports ports{
      .programs = {},
      .sound = sound,
      .brightness = platform::linux_stand_in::display_brightness(),
      .memory = platform::linux_stand_in::host_memory(),
      .processes = processes,
      .wifi = wifi,
      .location = location,
      .workspace = workspace,
      .sharing = sharing,
  };
};

// The same ports with another sound output.
inline platform::Ports with_sound(const platform::Ports& ports, platform::SoundOutput& sound) {
  return platform::Ports{
      .programs = ports.programs,
      .sound = sound,
      .brightness = ports.brightness,
      .memory = ports.memory,
      .processes = ports.processes,
      .wifi = ports.wifi,
      .location = ports.location,
      .workspace = ports.workspace,
      .sharing = ports.sharing,
      .wifi_settings = ports.wifi_settings,
  };
}

// The same ports with another process information source.
inline platform::Ports with_processes(const platform::Ports& ports,
                                      platform::ProcessInfo& processes) {
  return platform::Ports{
      .programs = ports.programs,
      .sound = ports.sound,
      .brightness = ports.brightness,
      .memory = ports.memory,
      .processes = processes,
      .wifi = ports.wifi,
      .location = ports.location,
      .workspace = ports.workspace,
      .sharing = ports.sharing,
      .wifi_settings = ports.wifi_settings,
  };
}

// The same ports with another Wi-Fi framework and the settings service beside it.
inline platform::Ports with_wifi(const platform::Ports& ports, platform::WifiFramework& wifi,
                                 platform::WifiSettingsService* settings) {
  return platform::Ports{
      .programs = ports.programs,
      .sound = ports.sound,
      .brightness = ports.brightness,
      .memory = ports.memory,
      .processes = ports.processes,
      .wifi = wifi,
      .location = ports.location,
      .workspace = ports.workspace,
      .sharing = ports.sharing,
      .wifi_settings = settings,
  };
}

}  // namespace qp::doubles
