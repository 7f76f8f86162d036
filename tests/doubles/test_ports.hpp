// The ports of the program with doubles for the frameworks and the process
// calls a test works with; brightness and host memory are this machine's.
#pragma once

#include "doubles/fake_location.hpp"
#include "doubles/fake_processes.hpp"
#include "doubles/fake_sharing.hpp"
#include "doubles/fake_wifi.hpp"
#include "doubles/fake_workspace.hpp"
#include "platform/linux/stand_ins.hpp"
#include "platform/ports.hpp"

namespace qp::doubles {

struct TestPorts {
  FakeProcesses processes;
  FakeWifi wifi;
  FakeLocation location;
  FakeWorkspace workspace;
  FakeSharing sharing;
  platform::Ports ports{
      .programs = {},
      .brightness = platform::linux_stand_in::brightness(),
      .memory = platform::linux_stand_in::host_memory(),
      .processes = processes,
      .wifi = wifi,
      .location = location,
      .workspace = workspace,
      .sharing = sharing,
  };
};

}  // namespace qp::doubles
