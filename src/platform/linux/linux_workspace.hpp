// The running applications of a Linux desktop in the workspace's terms: every
// process that owns a top-level window of the window manager's client list is
// a regular application, named and identified by its desktop entry.
//
//   processIdentifier  the window's _NET_WM_PID (a process of this machine,
//                      never a thread of one)
//   localizedName      the desktop entry's Name in the user's language
//   bundleIdentifier   the desktop file id; none when no entry matches
//   bundleURL's path   the executable of the process
//   activationPolicy   regular, or accessory for docks, panels and the desktop
//   forceTerminate     SIGKILL to the process
//
// An application's helpers are the processes it started.
#pragma once

#include <memory>

#include "platform/app_kit.hpp"
#include "platform/linux/desktop_entries.hpp"
#include "platform/linux/x11_window_list.hpp"
#include "platform/process_info.hpp"

namespace qp::platform::linux_stand_in {

// NSApplicationActivationPolicyAccessory: no Dock icon.
inline constexpr std::int64_t kActivationPolicyAccessory = 1;

class LinuxWorkspace final : public WorkspaceFramework, WorkspaceClass, RunningApplicationClass {
 public:
  LinuxWorkspace(ProcessInfo& processes, DesktopEntries entries);

  WorkspaceClass* find_workspace_class() override { return this; }
  RunningApplicationClass* find_running_application_class() override { return this; }
  bool helpers_are_descendants() const override { return true; }

  // Nothing when there is no display.
  Retained<WorkspaceObject> shared_workspace() override;
  Retained<RunningApplicationObject> running_application_with_pid(std::int32_t pid) override;

  // The applications of the display's client windows, one per process, in
  // the order of their first window; nothing without a client list.
  std::optional<std::vector<Retained<RunningApplicationObject>>> applications_of_display(
      X11Connection& display);

 private:
  // The display connection, opened at the first call and kept: opening one
  // costs more than reading every window's properties.
  X11Connection* display();

  ProcessInfo& processes_;
  DesktopEntries entries_;
  std::unique_ptr<X11Connection> display_;
};

}  // namespace qp::platform::linux_stand_in
