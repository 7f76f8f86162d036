// The Linux stand-ins of the ports, one process-wide instance each.
#pragma once

#include "platform/ports.hpp"

namespace qp::platform {
class BrightnessEntryPoints;  // platform/display_services.hpp
}

namespace qp::platform::linux_stand_in {

BrightnessEntryPoints& brightness();      // DisplayServices, absent here
SoundOutput& sound_output();              // the sound server's default sink
DisplayBrightness& display_brightness();  // the backlight, set through logind
HostMemory& host_memory();
ProcessInfo& process_info();
WifiFramework& wifi();
WifiSettingsService& wifi_settings();
LocationFramework& location();
WorkspaceFramework& workspace();
SharingFramework& sharing();

}  // namespace qp::platform::linux_stand_in
