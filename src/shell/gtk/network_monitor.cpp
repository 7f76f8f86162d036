/*
 * Sets GIO's monitor variable unless the environment already has it.
 */
#include "shell/gtk/network_monitor.hpp"

#include <cstdlib>

namespace qp::shell::gtk {

void choose_network_monitor() { ::setenv("GIO_USE_NETWORK_MONITOR", "netlink", /*overwrite=*/0); }

}  // namespace qp::shell::gtk
