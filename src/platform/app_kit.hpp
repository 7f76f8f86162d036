// AppKit's workspace, reached by class name at run time: NSWorkspace's running
// applications and NSRunningApplication.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "platform/platform_objects.hpp"
#include "platform/process_info.hpp"

namespace qp::platform {

// NSApplicationActivationPolicyRegular: a Dock icon and a menu bar.
inline constexpr std::int64_t kActivationPolicyRegular = 0;

// An NSRunningApplication.
class RunningApplicationObject {
 public:
  virtual ~RunningApplicationObject() = default;
  virtual std::int64_t activation_policy() const = 0;
  virtual bool is_terminated() const = 0;
  virtual std::int32_t process_identifier() const = 0;
  virtual Retained<StringObject> localized_name() const = 0;
  virtual Retained<StringObject> bundle_identifier() const = 0;
  virtual Retained<UrlObject> bundle_url() const = 0;
  // forceTerminate; true when the termination request was accepted.
  // `process` holds the application's process, the one its checks read: where
  // ending the application means signalling its process, the signal goes
  // through it.
  virtual bool force_terminate(ProcessHandle& process) = 0;
};

// The running applications in order (an element may be nothing).
using RunningApplications = std::vector<Retained<RunningApplicationObject>>;

// An NSWorkspace.
class WorkspaceObject {
 public:
  virtual ~WorkspaceObject() = default;
  // runningApplications, or when there is no array the failure's message:
  // "no running applications", or what happened to the service behind it.
  virtual std::expected<RunningApplications, std::string> running_applications() = 0;
};

// The class NSWorkspace.
class WorkspaceClass {
 public:
  virtual ~WorkspaceClass() = default;
  virtual Retained<WorkspaceObject> shared_workspace() = 0;  // nothing when absent
};

// The class NSRunningApplication.
class RunningApplicationClass {
 public:
  virtual ~RunningApplicationClass() = default;
  // runningApplicationWithProcessIdentifier:; nothing when no application has
  // that pid; the failure's message when the service behind it did not answer.
  virtual std::expected<Retained<RunningApplicationObject>, std::string>
  running_application_with_pid(std::int32_t pid) = 0;
};

class WorkspaceFramework {
 public:
  virtual ~WorkspaceFramework() = default;
  // The classes named "NSWorkspace" and "NSRunningApplication", or nullptr.
  virtual WorkspaceClass* find_workspace_class() = 0;
  virtual RunningApplicationClass* find_running_application_class() = 0;
  // An application's auxiliary processes are the ones inside its bundle; on
  // a desktop without bundles they are the processes it started instead.
  virtual bool helpers_are_descendants() const { return false; }
  // The desktop session's own processes, never listed or force quit whatever
  // their folder or name (where the session's programs are applications with
  // protected bundle identifiers, none), or the message of a failure to tell
  // which they are.
  virtual std::expected<std::vector<std::int32_t>, std::string> session_processes() {
    return std::vector<std::int32_t>{};
  }
};

}  // namespace qp::platform
