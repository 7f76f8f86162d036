// Prints what one command call costs the main thread apart from its body:
// reading the arguments, encoding the answer, and whole dispatcher calls
// whose bodies are cheap (doubles) or fail at once (this machine), and the
// volume commands on a private sound server beside the bare round trip, and
// how long each command waits for a system service that has stopped answering.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "commands/app_kind_arg.hpp"
#include "commands/capabilities.hpp"
#include "commands/memory.hpp"
#include "commands/running_apps.hpp"
#include "doubles/fake_sound_output.hpp"
#include "doubles/test_ports.hpp"
#include "errors/command_error.hpp"
#include "lib/dispatcher.hpp"
#include "network/current_network.hpp"
#include "network/scan.hpp"
#include "network/wifi_interface.hpp"
#include "platform/host_memory.hpp"
#include "platform/linux/logind_session.hpp"
#include "platform/linux/network_manager_wifi.hpp"
#include "platform/linux/pulse_sound_output.hpp"
#include "platform/network_manager_mock.hpp"
#include "platform/run_program.hpp"
#include "shell/command_args.hpp"
#include "shell/double/fake_app.hpp"
#include "shell/double/recording_resolver.hpp"
#include "support/test_daemons.hpp"

namespace {

using nlohmann::json;

// Results are added here because a volatile write has to take place, which keeps the compiler from
// dropping the measured work.
volatile std::size_t sink = 0;

struct Figure {
  double median_ns = 0;
  double p99_ns = 0;
};

// Runs `once` in batches and reports the time per run.
Figure measure(const std::function<void()>& once, int batches = 200, int per_batch = 200) {
  for (int i = 0; i < per_batch; ++i) once();  // warm up
  std::vector<double> samples;
  samples.reserve(static_cast<std::size_t>(batches));
  for (int b = 0; b < batches; ++b) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < per_batch; ++i) once();
    const auto end = std::chrono::steady_clock::now();
    samples.push_back(std::chrono::duration<double, std::nano>(end - start).count() / per_batch);
  }
  std::ranges::sort(samples);
  // The rank is rounded down: 200 batches give index 99 for the median and 197 for the p99. With
  // 20 batches the p99 is index 18, the second slowest batch.
  const auto at = [&](double q) {
    return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))];
  };
  return {at(0.5), at(0.99)};
}

void print(const char* what, const Figure& figure) {
  std::printf("  %-58s %10.0f ns  (p99 %8.0f ns)\n", what, figure.median_ns, figure.p99_ns);
}

// One run of `once`, which is slow: the time it took and what it answered.
void print_once(const char* what, const std::function<std::string()>& once) {
  const auto start = std::chrono::steady_clock::now();
  const std::string answer = once();
  const auto end = std::chrono::steady_clock::now();
  std::printf("  %-58s %8.0f ms  %s\n", what,
              std::chrono::duration<double, std::milli>(end - start).count(), answer.c_str());
}

// Builds a call with a null first member and a default Resolver, which is enough for the argument
// readers. Calls made here go to those readers alone; whole dispatcher calls are built by
// PanelPage.
qp::shell::CommandCall call(std::string name, json payload) {
  return qp::shell::CommandCall{nullptr, std::move(name), std::move(payload),
                                qp::shell::Resolver()};
}

// Constant answers take the cost of asking the host out of get_memory, which leaves the
// dispatcher, the arithmetic and the encoding. The page size is fixed as well, so the answer does
// not depend on the machine's own.
class FixedMemory final : public qp::platform::HostMemory {
 public:
  std::optional<std::uint64_t> memsize() override { return 16ull << 30; }
  std::optional<qp::platform::VmPageCounters> vm_statistics() override {
    return qp::platform::VmPageCounters{200000, 5000, 50000, 100000};
  }
  std::uint64_t page_size() override { return 16384; }
};

// The panel page of a fake application, calling commands through the dispatcher.
class PanelPage {
 public:
  PanelPage() {
    for (const char* label : {"panel", "welcome", "settings"}) app_->add_window(label);
  }
  ~PanelPage() { app_->shutdown_runtime(); }
  PanelPage(const PanelPage&) = delete;
  PanelPage& operator=(const PanelPage&) = delete;

  // The text of the answer; its size also goes to the sink, so no call is optimised away.
  std::string dispatch(const qp::platform::Ports& ports, const char* name, const json& payload) {
    qp::shell::fake::RecordingResolver answer;
    auto c = qp::shell::fake::make_call(app_, "panel", name, payload, answer);
    qp::handle_invoke(ports, state_, c);
    std::string text = answer.text();
    sink = sink + text.size();
    return text;
  }

 private:
  std::shared_ptr<qp::shell::fake::FakeApp> app_ = qp::shell::fake::FakeApp::create();
  const qp::AppState state_;
};

}  // namespace

int main() {
  std::printf("Argument reading, per call (payload already parsed):\n");
  {
    // The call is built outside the measured lambda, here and in the cases below, so the figure
    // covers reading the argument and not building the JSON.
    const auto set_volume = call("set_volume", json{{"value", 50}});
    print("set_volume: \"value\" as u8", measure([&] {
            sink = sink + qp::shell::arg_u8(set_volume, "set_volume", "value").value_or(0);
          }));
    // The value is the string "50" instead of a number, so the reader has to refuse it. The lambda
    // takes error() unchecked, which is valid just because of that refusal.
    const auto refused = call("set_volume", json{{"value", "50"}});
    print("set_volume: \"value\" refused (error text built)", measure([&] {
            sink = sink + qp::shell::arg_u8(refused, "set_volume", "value").error().size();
          }));
    // One value is a JSON integer and the other a fraction, so both number forms go through
    // arg_f64. The results are dereferenced without a check, so the payload has to stay acceptable
    // to the reader.
    const auto fit = call("fit_panel", json{{"width", 380}, {"height", 640.5}});
    print("fit_panel: \"width\", \"height\" as f64", measure([&] {
            sink = sink + static_cast<std::size_t>(*qp::shell::arg_f64(fit, "fit_panel", "width") +
                                                   *qp::shell::arg_f64(fit, "fit_panel", "height"));
          }));
    const auto join = call("join_network", json{{"ssid", "Home"}, {"password", "correct horse"}});
    print("join_network: \"ssid\" string, \"password\" optional string", measure([&] {
            sink = sink + qp::shell::arg_string(join, "join_network", "ssid")->size() +
                   qp::shell::arg_optional_string(join, "join_network", "password")->value().size();
          }));
    const auto force = call("force_quit", json{{"pid", 4242},
                                               {"kind", "app"},
                                               {"bundleId", "com.example.editor"},
                                               {"startedAt", 1734270000123456ull}});
    print("force_quit: \"pid\", \"kind\", \"bundleId\", \"startedAt\"", measure([&] {
            sink = sink +
                   static_cast<std::size_t>(*qp::shell::arg_i32(force, "force_quit", "pid")) +
                   static_cast<std::size_t>(*qp::arg_app_kind(force, "force_quit", "kind")) +
                   qp::shell::arg_string(force, "force_quit", "bundleId")->size() +
                   *qp::shell::arg_u64(force, "force_quit", "startedAt");
          }));
  }

  std::printf("Answer encoding, per answer:\n");
  {
    print("level (decimal digits)", measure([] { sink = sink + std::to_string(100u).size(); }));
    // The first figure equals (200000 - 5000 + 50000 + 100000) pages of 16384 bytes, and the
    // second is 16 GiB, so the sample agrees with the FixedMemory counters.
    const qp::MemoryUsage usage{5652480000ull, 17179869184ull};
    print("MemoryUsage object", measure([&] { sink = sink + usage.to_json().dump().size(); }));
    const qp::network::NetworkStatus status{std::string("Home Network"), false};
    print("NetworkStatus object", measure([&] { sink = sink + status.to_json().dump().size(); }));
    const qp::Capabilities capabilities{true, true, true, true, true, false};
    print("Capabilities object",
          measure([&] { sink = sink + capabilities.to_json_text().size(); }));
    const qp::CommandError error =
        qp::command_errors::Spawn{"/usr/bin/osascript", qp::os_error_from_code(2)};
    print("CommandError object (spawn)",
          measure([&] { sink = sink + json(qp::command_error_to_json(error)).dump().size(); }));
    // The list is filled before the timing starts; the measured part converts each entry to JSON
    // and dumps the whole array. Pids, names, start times and footprints differ from entry to
    // entry, so the digits written vary as in a real list.
    std::vector<qp::RunningApp> apps;
    for (int i = 0; i < 14; ++i) {
      apps.push_back({1000 + i, "Application " + std::to_string(i), qp::AppKind::App,
                      "com.example.app" + std::to_string(i),
                      "/Applications/Application " + std::to_string(i) + ".app",
                      1734270000123456ull + static_cast<std::uint64_t>(i),
                      123456789ull * static_cast<std::uint64_t>(i + 1)});
    }
    print("list of 14 RunningApp objects", measure([&] {
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const auto& app : apps) list.push_back(qp::to_json(app));
            sink = sink + list.dump().size();
          }));
  }

  std::printf("External program runs (the main thread waits this long per run):\n");
  {
    // Every run starts a process, so the counts are cut to 20 batches of 20: 420 runs with the
    // warm-up, against 40200 with the defaults.
    print("run_program /bin/true",
          measure([] { sink = sink + qp::run_program("/bin/true", {"x"}).value_or("").size(); }, 20,
                  20));
    print("run_program /bin/echo (output read and trimmed)",
          measure(
              [] {
                // The blanks at both ends give the trimming something to remove. The result is
                // dereferenced directly, so this case needs /bin/echo to exist and succeed.
                sink = sink + qp::run_program("/bin/echo", {"  Wi-Fi Power (en0): On  "})->size();
              },
              20, 20));
    print(
        "run_program of a missing program (failed spawn)",
        measure([] { sink = sink + qp::run_program("/nonexistent/osascript", {"x"}).has_value(); },
                20, 20));
  }

  std::printf("Whole dispatcher calls (selection, arguments, body, answer):\n");
  {
    PanelPage panel;
    const auto& system = qp::platform::system_ports();
    FixedMemory memory;
    qp::platform::Ports ports{system};
    // The machine's own ports with two changes: no programs, and the fixed counters in place of
    // the host's memory. The Wi-Fi cases below build on it too, so their bare round trip uses the
    // same ports.
    const qp::platform::Ports with_memory{
        .programs = {},
        .sound = system.sound,
        .brightness = system.brightness,
        .memory = memory,
        .processes = system.processes,
        .wifi = system.wifi,
        .location = system.location,
        .workspace = system.workspace,
        .sharing = system.sharing,
    };
    print("unknown name (refused)",
          measure([&] { panel.dispatch(ports, "get_volumes", json::object()); }));
    print("set_volume with a refused argument", measure([&] {
            // 256 is one above the largest u8, so the call is turned away while its arguments are
            // read and the volume is not touched.
            panel.dispatch(ports, "set_volume", json{{"value", 256}});
          }));
    print("get_memory (host memory double)",
          measure([&] { panel.dispatch(with_memory, "get_memory", json::object()); }));
    print("get_memory (this machine's /proc/meminfo)",
          measure([&] { panel.dispatch(ports, "get_memory", json::object()); }, 50, 50));
    print("get_brightness (no backlight device here)",
          measure([&] { panel.dispatch(ports, "get_brightness", json::object()); }));
    print("get_volume (no sound server here: connection refused)",
          measure([&] { panel.dispatch(ports, "get_volume", json::object()); }, 20, 20));
    print("list_apps (this machine: its display's windows and /proc)",
          measure([&] { panel.dispatch(ports, "list_apps", json::object()); }, 50, 10));
    print("capabilities (this machine: no sound server, one failed spawn)",
          measure([&] { panel.dispatch(ports, "capabilities", json::object()); }, 20, 10));

    std::printf("Wi-Fi power on NetworkManager (python-dbusmock on a private bus):\n");
    // A private bus may fail to start on a given machine. The exception ends this group alone, and
    // the sections after it still run.
    try {
      qp::testing::NetworkManagerMock mock;
      mock.mock("AddWiFiDevice", {"'wlan0'", "'wlan0'", "uint32 100"});
      // Declared after the mock, so it is destroyed first and its bus is still there when it goes.
      qp::platform::network_manager::NetworkManagerWifi wifi(mock.address());
      const auto on_network_manager =
          qp::doubles::with_wifi(with_memory, wifi.framework(), &wifi.settings());
      // The get_memory double is measured again with the batch counts of the two bus cases, so the
      // three lines can be compared directly. What get_wifi takes beyond this line is roughly its
      // bus traffic.
      print("bare round trip: get_memory (host memory double)",
            measure([&] { panel.dispatch(with_memory, "get_memory", json::object()); }, 50, 20));
      auto interface = qp::network::wifi_interface(on_network_manager);
      if (interface) {
        print("bare bus round trip: one WirelessEnabled read",
              measure([&] { sink = sink + (*interface)->power_on(); }, 50, 20));
      }
      print(
          "get_wifi (device lookup and WirelessEnabled, 3 bus calls)",
          measure([&] { panel.dispatch(on_network_manager, "get_wifi", json::object()); }, 50, 20));
    } catch (const std::exception& failure) {
      std::printf("  skipped: %s\n", failure.what());
    }
  }

  std::printf("Services that stopped answering, one call each (the caller waits this long):\n");
  {
    PanelPage panel;
    const auto& system = qp::platform::system_ports();
    try {
      qp::testing::NetworkManagerMock mock;
      mock.mock("AddWiFiDevice", {"'wlan0'", "'wlan0'", "uint32 100"});
      qp::platform::network_manager::NetworkManagerWifi wifi(mock.address());
      const auto frozen = qp::doubles::with_wifi(system, wifi.framework(), &wifi.settings());
      print_once("get_wifi, NetworkManager answering",
                 [&] { return panel.dispatch(frozen, "get_wifi", json::object()); });
      // A stopped process keeps its sockets open, so requests are still accepted by the kernel but
      // stay unanswered, and each caller waits until its own limit. The answering case has to run
      // before this, since the mock is not resumed here.
      mock.freeze();
      print_once("get_wifi, NetworkManager stopped (SIGSTOP)",
                 [&] { return panel.dispatch(frozen, "get_wifi", json::object()); });
      print_once("set_wifi, NetworkManager stopped", [&] {
        return panel.dispatch(frozen, "set_wifi", json{{"enabled", false}});
      });
      print_once("get_network, NetworkManager stopped",
                 [&] { return panel.dispatch(frozen, "get_network", json::object()); });
      print_once("capabilities, NetworkManager stopped",
                 [&] { return panel.dispatch(frozen, "capabilities", json::object()); });
      // Calls the blocking body directly on this thread instead of through the dispatcher, so the
      // time is that of the scan itself.
      print_once("scan (blocking pool), NetworkManager stopped", [&] {
        auto scanned = qp::network::scan_networks_blocking(frozen);
        return scanned ? std::string("answered") : qp::fmt_command_error(scanned.error());
      });
    } catch (const std::exception& failure) {
      std::printf("  (no NetworkManager figures: %s)\n", failure.what());
    }
    try {
      const qp::testing::TestLogind logind;
      // The session is created while logind still answers; just the brightness call meets the
      // stopped service.
      qp::platform::linux_stand_in::LogindSession session(logind.address());
      logind.freeze();
      print_once("logind SetBrightness, logind stopped", [&] {
        auto set = session.set_brightness("backlight", "intel_backlight", 10);
        return set ? std::string("answered") : qp::fmt_command_error(set.error());
      });
    } catch (const std::exception& failure) {
      std::printf("  (no logind figures: %s)\n", failure.what());
    }
    {
      // A socket that takes the connection and never answers.
      char folder[] = "/tmp/qp-bench-XXXXXX";
      if (mkdtemp(folder) != nullptr) {
        const std::string path = std::string(folder) + "/native";
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroing the address first matters because copy() writes no terminating NUL. With at most
        // sizeof - 1 characters copied, the last byte stays zero.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (listener >= 0 &&
            bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(listener, 4) == 0) {
          qp::platform::linux_stand_in::PulseSoundOutput silent("unix:" + path);
          const auto on_silent = qp::doubles::with_sound(system, silent);
          print_once("get_volume, a sound server that never answers",
                     [&] { return panel.dispatch(on_silent, "get_volume", json::object()); });
        }
        // Closing a Unix socket leaves its file behind, so the file is unlinked before rmdir,
        // which removes empty folders only. The client has already been destroyed at the end of
        // the block above.
        if (listener >= 0) close(listener);
        unlink(path.c_str());
        rmdir(folder);
      }
    }
  }

  std::printf("Volume commands, one call per sample (dispatcher, body, answer):\n");
  {
    PanelPage panel;
    const auto& system = qp::platform::system_ports();
    qp::doubles::FakeSoundOutput fake_sound;
    const auto bare = qp::doubles::with_sound(system, fake_sound);
    // With one call per batch every sample is a single call, so the p99 here is that of real
    // calls: index 989 of 1000.
    print("get_volume, sound output double (bare round trip)",
          measure([&] { panel.dispatch(bare, "get_volume", json::object()); }, 1000, 1));
    print("set_volume, sound output double (bare round trip)",
          measure(
              [&] {
                panel.dispatch(bare, "set_volume", json{{"value", 40}});
              },
              1000, 1));
    try {
      const qp::testing::TestSoundServer server;
      qp::platform::linux_stand_in::PulseSoundOutput pulse(server.address());
      const auto real = qp::doubles::with_sound(system, pulse);
      int level = 0;
      print("get_volume, PulseAudio null sink (one connection per call)",
            measure([&] { panel.dispatch(real, "get_volume", json::object()); }, 500, 1));
      print("set_volume, PulseAudio null sink (one connection per call)",
            measure(
                [&] {
                  panel.dispatch(real, "set_volume", json{{"value", level}});
                  // Each call sets a level different from the one before, so the server has a real
                  // change to make every time. Since 7 and 101 share no factor, the steps 0, 7,
                  // ... 98, 4, 11 visit every level from 0 to 100 before repeating, and the value
                  // never leaves that range.
                  level = (level + 7) % 101;
                },
                500, 1));
      print("capabilities, PulseAudio null sink",
            measure([&] { panel.dispatch(real, "capabilities", json::object()); }, 100, 1));
    } catch (const std::exception& error) {
      std::printf("  (no sound server figures: %s)\n", error.what());
    }
  }
  return sink == 42 ? 1 : 0;
}
