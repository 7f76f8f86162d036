// The Objective-C frameworks on this machine: no class of AppKit exists
// here, so every lookup by name finds nothing and the commands report the
// errors they define for a missing class. (Wi-Fi goes through NetworkManager
// and Location Services have no counterpart: network_manager_ports.cpp.)
#include "platform/app_kit.hpp"
#include "platform/linux/stand_ins.hpp"
#include "platform/sharing.hpp"

namespace qp::platform::linux_stand_in {
namespace {

class NoWorkspaceFramework final : public WorkspaceFramework {
 public:
  WorkspaceClass* find_workspace_class() override { return nullptr; }
  RunningApplicationClass* find_running_application_class() override { return nullptr; }
};

// There is no share picker on this system: the command fails, so the page
// falls back to copying the link.
class NoSharingFramework final : public SharingFramework {
 public:
  bool picker_available() const override { return false; }
  Retained<ViewObject> content_view(shell::NativeWindowRef) override { return nullptr; }
  Retained<UrlObject> url_with_string(std::string_view) override { return nullptr; }
  Retained<SharingPickerObject> make_picker(const UrlObject&) override { return nullptr; }
};

}  // namespace

WorkspaceFramework& workspace() {
  static NoWorkspaceFramework framework;
  return framework;
}

SharingFramework& sharing() {
  static NoSharingFramework framework;
  return framework;
}

}  // namespace qp::platform::linux_stand_in
