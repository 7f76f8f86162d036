/*
 * Ties each port to the one Linux object that answers it and hands every caller the same table.
 */
#include "platform/linux/stand_ins.hpp"

namespace qp::platform {

const Ports& system_ports() {
  // Built once, on the first call, even if several threads arrive together.
  static const Ports ports{
      .programs = {},
      .sound = linux_stand_in::sound_output(),
      .brightness = linux_stand_in::display_brightness(),
      .memory = linux_stand_in::host_memory(),
      .processes = linux_stand_in::process_info(),
      .wifi = linux_stand_in::wifi(),
      .location = linux_stand_in::location(),
      .workspace = linux_stand_in::workspace(),
      .sharing = linux_stand_in::sharing(),
      .wifi_settings = &linux_stand_in::wifi_settings(),
  };
  return ports;
}

}  // namespace qp::platform
