// The capabilities probe: which of the six settings this machine can really
// drive, found by trying each setting's reading once, in a fixed order.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/ports.hpp"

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

// Runs all six probes, one after another in the order of the fields.
Capabilities probe_capabilities(const CapabilityProbes& probes);

// The real readings of the ports; `network` obtains the Wi-Fi interface.
CapabilityProbes system_probes(const platform::Ports& ports, std::function<bool()> network);

}  // namespace qp
