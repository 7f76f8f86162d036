// The Linux stand-ins of the ports, one process-wide instance each.
#pragma once

#include "platform/ports.hpp"

namespace qp::platform::linux_stand_in {

BrightnessEntryPoints& brightness();
HostMemory& host_memory();
ProcessInfo& process_info();
WifiFramework& wifi();
WifiSettingsService& wifi_settings();
LocationFramework& location();
WorkspaceFramework& workspace();
SharingFramework& sharing();

}  // namespace qp::platform::linux_stand_in
