// Which of GIO's network monitors the web engine's processes use. The one GIO
// picks on a desktop asks NetworkManager over the system bus and, when
// NetworkManager holds its name but has stopped answering, waits the bus's
// 25 s for it while the pages stay blank. The pages come from the program
// itself, so the kernel's routing table (the netlink monitor, which the
// NetworkManager one builds on) tells the engine all it needs.
#pragma once

namespace qp::shell::gtk {

// Picks the netlink monitor for this process and the engine's processes it
// starts, unless the user's environment names one. Call before any thread
// starts and before GIO or WebKit are used.
void choose_network_monitor();

}  // namespace qp::shell::gtk
