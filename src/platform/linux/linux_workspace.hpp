// The running applications of a Linux desktop in the workspace's terms: every
// process that owns a top-level window of the window manager's client list is
// a regular application, named and identified by its desktop entry, or where
// it has none, by its window and its program.
//
//   processIdentifier  the pid of the window's client as the X server knows
//                      it; a window whose _NET_WM_PID names another process
//                      (or a thread, or a machine elsewhere) is no
//                      application's
//   localizedName      the desktop entry's Name in the user's language; with
//                      no entry, the window's class, else its instance, its
//                      title, or the executable's file name
//   bundleIdentifier   the desktop file id; with no entry, the executable's path
//   bundleURL's path   the executable of the process
//   activationPolicy   regular, or accessory for docks, panels and the desktop
//   forceTerminate     SIGKILL to the process, through the handle its checks
//                      read
//
// An application's helpers are the processes it started. The session's own
// processes are the X server, the window manager, the owners of docks,
// panels and the desktop, the session leader, the message bus and the sound
// server. Every question to the X server is answered within a time limit, or
// the call fails saying so.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/app_kit.hpp"
#include "platform/linux/desktop_entries.hpp"
#include "platform/linux/session_sockets.hpp"
#include "platform/linux/x11_connector.hpp"
#include "platform/linux/x11_window_list.hpp"
#include "platform/process_info.hpp"

namespace qp::platform::linux_stand_in {

// NSApplicationActivationPolicyAccessory: no Dock icon.
inline constexpr std::int64_t kActivationPolicyAccessory = 1;

// How long a call waits for the X server.
inline constexpr std::chrono::milliseconds kX11AnswerLimit{2000};

class LinuxWorkspace final : public WorkspaceFramework, WorkspaceClass, RunningApplicationClass {
 public:
  LinuxWorkspace(ProcessInfo& processes, DesktopEntries entries,
                 SessionSockets sockets = session_sockets_of_environment(),
                 std::chrono::milliseconds x11_limit = kX11AnswerLimit);

  WorkspaceClass* find_workspace_class() override { return this; }
  RunningApplicationClass* find_running_application_class() override { return this; }
  bool helpers_are_descendants() const override { return true; }
  std::expected<std::vector<std::int32_t>, std::string> session_processes() override;

  // Always a workspace: without a display, or with one that does not answer,
  // its running applications are the failure's message.
  Retained<WorkspaceObject> shared_workspace() override;
  std::expected<Retained<RunningApplicationObject>, std::string> running_application_with_pid(
      std::int32_t pid) override;

  // The applications of the display's client windows, one per process, in
  // the order of their first window.
  std::expected<RunningApplications, std::string> applications();

 private:
  // The display's reading, connecting first when there is no connection. A
  // connection that failed is dropped: the next call connects afresh.
  std::expected<DisplayReading, X11Failure> read_display();
  RunningApplications applications_of(const std::vector<ClientWindow>& windows);
  // The process listening at a service's address, remembered for when the
  // service is too busy to take a connection.
  std::optional<std::int32_t> service_pid(const std::string& address);
  std::string message_of(X11Failure failure) const;

  ProcessInfo& processes_;
  DesktopEntries entries_;
  SessionSockets sockets_;
  std::chrono::milliseconds x11_limit_;
  X11Connector connector_;
  // Opened at the first call and kept: opening one costs more than reading
  // every window's properties.
  std::unique_ptr<X11Connection> display_;
  struct KnownListener {
    std::int32_t pid;
    std::pair<std::uint64_t, std::uint64_t> started;  // seconds and microseconds
  };
  std::map<std::string, KnownListener> listeners_;
};

}  // namespace qp::platform::linux_stand_in
