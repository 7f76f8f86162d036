#include "commands/capabilities.hpp"

#include "commands/brightness.hpp"
#include "commands/memory.hpp"
#include "commands/volume.hpp"
#include "commands/wifi_power.hpp"

namespace qp {

void write_capability_entry(std::string& object, bool& has_entries, std::string_view key,
                            bool failed) {
  if (has_entries) object += ',';
  object += '"';
  object += key;
  object += "\":";
  object += failed ? "\"simulated\"" : "\"native\"";
  has_entries = true;
}

std::string Capabilities::to_json_text() const {
  std::string object = "{";
  bool has_entries = false;
  write_capability_entry(object, has_entries, "volume", volume_failed);
  write_capability_entry(object, has_entries, "mute", mute_failed);
  write_capability_entry(object, has_entries, "brightness", brightness_failed);
  write_capability_entry(object, has_entries, "wifi", wifi_failed);
  write_capability_entry(object, has_entries, "network", network_failed);
  write_capability_entry(object, has_entries, "memory", memory_failed);
  object += '}';
  return object;
}

Capabilities probe_capabilities(const CapabilityProbes& probes) {
  Capabilities result;
  result.volume_failed = !probes.volume();
  result.mute_failed = !probes.mute();
  result.brightness_failed = !probes.brightness();
  result.wifi_failed = !probes.wifi();
  result.network_failed = !probes.network();
  result.memory_failed = !probes.memory();
  return result;
}

CapabilityProbes system_probes(const platform::Ports& ports, std::function<bool()> network) {
  return CapabilityProbes{
      .volume = [&ports] { return get_volume(ports.sound).has_value(); },
      .mute = [&ports] { return get_muted(ports.sound).has_value(); },
      .brightness = [&ports] { return get_brightness(ports.brightness).has_value(); },
      .wifi = [&ports] { return get_wifi(ports).has_value(); },
      .network = std::move(network),
      .memory = [&ports] { return get_memory(ports.memory).has_value(); },
  };
}

}  // namespace qp
