// The Objective-C frameworks on this machine: no share picker exists here, so
// the command reports the error it defines for a missing picker. (Wi-Fi goes
// through NetworkManager and Location Services have no counterpart:
// network_manager_ports.cpp; the workspace is linux_workspace.cpp.)
#include "platform/linux/stand_ins.hpp"
#include "platform/sharing.hpp"

namespace qp::platform::linux_stand_in {
namespace {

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

SharingFramework& sharing() {
  static NoSharingFramework framework;
  return framework;
}

}  // namespace qp::platform::linux_stand_in
