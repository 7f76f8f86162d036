#include "commands/capabilities.hpp"

#include <array>
#include <system_error>
#include <thread>
#include <vector>

#include "commands/brightness.hpp"
#include "commands/memory.hpp"
#include "commands/volume.hpp"
#include "commands/wifi_power.hpp"
#include "shell/app.hpp"
#include "shell/command_args.hpp"
#include "shell/runtime.hpp"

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
  // A probe may wait on a system service for as long as that service is
  // given to answer. Side by side, the call waits for the slowest service
  // once, where one after another it waited for every probe of every silent
  // service in turn (twice for the sound server, twice for NetworkManager).
  const std::function<bool()>* in_order[] = {&probes.volume, &probes.mute,    &probes.brightness,
                                             &probes.wifi,   &probes.network, &probes.memory};
  std::array<bool, std::size(in_order)> read{};
  {
    std::vector<std::jthread> others;
    for (std::size_t i = 1; i < std::size(in_order); ++i) {
      auto probe = [&read, &in_order, i] { read[i] = (*in_order[i])(); };
      try {
        others.emplace_back(probe);
      } catch (const std::system_error&) {
        probe();  // no thread to be had: this one waits its turn
      }
    }
    read[0] = (*in_order[0])();
  }  // the threads are joined here
  return Capabilities{
      .volume_failed = !read[0],
      .mute_failed = !read[1],
      .brightness_failed = !read[2],
      .wifi_failed = !read[3],
      .network_failed = !read[4],
      .memory_failed = !read[5],
  };
}

namespace {

// The task's body has internal linkage, and with it the coroutine frame.
asio::awaitable<void> capabilities_body(shell::CommandCall call, CapabilityProbes probes) {
  const shell::AppHandle app = shell::arg_app_handle(call);
  if (!app) {
    call.resolver.reject(nlohmann::json("no application to run the command on"));
    co_return;
  }
  std::string answer = co_await app->runtime().run_blocking(
      [probes = std::move(probes)] { return probe_capabilities(probes).to_json_text(); });
  call.resolver.resolve(std::move(answer));
}

}  // namespace

asio::awaitable<void> capabilities_task(shell::CommandCall call, CapabilityProbes probes) {
  return capabilities_body(std::move(call), std::move(probes));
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
