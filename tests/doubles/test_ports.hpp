// The ports of the program with a double behind each.
#pragma once

#include <optional>

#include "doubles/fake_display.hpp"
#include "doubles/fake_location.hpp"
#include "doubles/fake_processes.hpp"
#include "doubles/fake_sharing.hpp"
#include "doubles/fake_sound_output.hpp"
#include "doubles/fake_wifi.hpp"
#include "doubles/fake_workspace.hpp"
#include "doubles/fixed_memory.hpp"
#include "platform/ports.hpp"

namespace qp::doubles {

// Tests drive the doubles through the members and hand ports to the code under test. Members are
// initialized in declaration order, so the doubles have to stay above ports, which is built from
// them.
struct TestPorts {
  FakeProcesses processes;
  FakeWifi wifi;
  FakeLocation location;
  FakeWorkspace workspace;
  FakeSharing sharing;
  FakeSoundOutput sound;
  FakeBrightness brightness;
  FixedMemory memory;
  // wifi_settings is not named here, so it keeps the default that platform::Ports gives it.
  platform::Ports ports{
      .programs = {},
      .sound = sound,
      .brightness = brightness,
      .memory = memory,
      .processes = processes,
      .wifi = wifi,
      .location = location,
      .workspace = workspace,
      .sharing = sharing,
  };
};

// The facilities to put in place of a set of ports' own; those left empty
// stay as they were.
struct PortSwap {
  // In these four a null pointer means that the port is kept.
  platform::SoundOutput* sound = nullptr;
  platform::ProcessInfo* processes = nullptr;
  platform::WifiFramework* wifi = nullptr;
  platform::WorkspaceFramework* workspace = nullptr;
  // Has two empty states: nullopt keeps the service the ports already have, while an optional
  // holding a null pointer replaces it with none.
  std::optional<platform::WifiSettingsService*> wifi_settings = std::nullopt;
};

// Builds a new set and leaves the one passed in unchanged. Programs, brightness, memory, location
// and sharing have no counterpart in PortSwap and are carried over.
inline platform::Ports swapped(const platform::Ports& ports, const PortSwap& swap) {
  return platform::Ports{
      .programs = ports.programs,
      .sound = swap.sound ? *swap.sound : ports.sound,
      .brightness = ports.brightness,
      .memory = ports.memory,
      .processes = swap.processes ? *swap.processes : ports.processes,
      .wifi = swap.wifi ? *swap.wifi : ports.wifi,
      .location = ports.location,
      .workspace = swap.workspace ? *swap.workspace : ports.workspace,
      .sharing = ports.sharing,
      .wifi_settings = swap.wifi_settings.value_or(ports.wifi_settings),
  };
}

inline platform::Ports with_sound(const platform::Ports& ports, platform::SoundOutput& sound) {
  // The swap fields not named keep their defaults, so the other ports stay.
  return swapped(ports, {.sound = &sound});
}

inline platform::Ports with_processes(const platform::Ports& ports,
                                      platform::ProcessInfo& processes) {
  return swapped(ports, {.processes = &processes});
}

inline platform::Ports with_workspace(const platform::Ports& ports,
                                      platform::WorkspaceFramework& workspace) {
  return swapped(ports, {.workspace = &workspace});
}

// Another Wi-Fi framework and the settings service beside it (none for a null).
inline platform::Ports with_wifi(const platform::Ports& ports, platform::WifiFramework& wifi,
                                 platform::WifiSettingsService* settings) {
  // Passing settings fills the optional even when the pointer is null, so a null takes the service
  // away instead of keeping the old one.
  return swapped(ports, {.wifi = &wifi, .wifi_settings = settings});
}

}  // namespace qp::doubles
