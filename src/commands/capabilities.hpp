// The capabilities probe: which of the six settings this machine can really
// drive, found by trying each setting's reading once.
#pragma once

#include <asio/awaitable.hpp>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ports.hpp"
#include "shell/command_call.hpp"

namespace qp {

// One flag per setting, set when its probe failed.
struct Capabilities {
  bool volume_failed = false;
  bool mute_failed = false;
  bool brightness_failed = false;
  bool wifi_failed = false;
  bool network_failed = false;
  bool memory_failed = false;
  friend bool operator==(const Capabilities&, const Capabilities&) = default;

  // {"volume":…,"mute":…,"brightness":…,"wifi":…,"network":…,"memory":…},
  // each "native" or "simulated", written compactly.
  std::string to_json_text() const;
};

// Appends `"key":"native"` (or "simulated" when `failed`) to an object being
// written, with a comma before every entry but the first.
void write_capability_entry(std::string& object, bool& has_entries, std::string_view key,
                            bool failed);

// Each probe answers whether its reading succeeded; what it read is dropped.
struct CapabilityProbes {
  std::function<bool()> volume;
  std::function<bool()> mute;
  std::function<bool()> brightness;
  std::function<bool()> wifi;
  std::function<bool()> network;
  std::function<bool()> memory;
};

// Runs all six probes side by side, each on a thread of its own (the first on
// the caller's), and answers once the last has finished; a failing probe
// stops none of the others. The probes must not share unguarded state.
Capabilities probe_capabilities(const CapabilityProbes& probes);

// The command, as a detached task: the probes run on the runtime's blocking
// pool, so a silent service keeps no window or tray click waiting, and the
// call is answered with the capabilities from there.
asio::awaitable<void> capabilities_task(shell::CommandCall call, CapabilityProbes probes);

// The real readings of the ports; `network` obtains the Wi-Fi interface.
CapabilityProbes system_probes(const platform::Ports& ports, std::function<bool()> network);

}  // namespace qp
