// The ports through which the system controls reach the macOS interfaces.
// Each port lives in its own header in this folder; its Linux stand-in in
// platform/linux/, its test double under tests/.
#pragma once

#include <string>

namespace qp::platform {

class DisplayBrightness;    // platform/display_brightness.hpp: the main display's brightness
class SoundOutput;          // platform/sound_output.hpp: volume and mute of the default output
class HostMemory;           // platform/host_memory.hpp: sysctl hw.memsize + host_statistics64
class ProcessInfo;          // platform/process_info.hpp: proc_* calls, kill, getpid, getuid
class WifiFramework;        // platform/core_wlan.hpp: CWWiFiClient and its objects
class LocationFramework;    // platform/core_location.hpp: CLLocationManager
class WorkspaceFramework;   // platform/app_kit.hpp: NSWorkspace, NSRunningApplication
class SharingFramework;     // platform/sharing.hpp: NSURL, NSSharingServicePicker, content view
class WifiSettingsService;  // platform/wifi_settings.hpp: Wi-Fi power and saved networks

// The external programs; tests point them at fixture programs.
struct ProgramPaths {
  std::string osascript = "/usr/bin/osascript";
  std::string networksetup = "/usr/sbin/networksetup";
};

struct Ports {
  ProgramPaths programs;
  SoundOutput& sound;
  DisplayBrightness& brightness;
  HostMemory& memory;
  ProcessInfo& processes;
  WifiFramework& wifi;
  LocationFramework& location;
  WorkspaceFramework& workspace;
  SharingFramework& sharing;
  // The system service that keeps Wi-Fi power and the saved networks, where
  // there is one (NetworkManager on Linux); without it networksetup answers.
  WifiSettingsService* wifi_settings = nullptr;
};

// The process-wide stand-ins of this machine.
const Ports& system_ports();

}  // namespace qp::platform
