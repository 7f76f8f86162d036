// The Objective-C frameworks on this machine: no class of CoreWLAN,
// CoreLocation or the share picker exists here, so every lookup by name finds
// nothing and the commands report the errors they define for a missing class.
// (The workspace's stand-in is linux_workspace.cpp.)
#include "platform/core_location.hpp"
#include "platform/core_wlan.hpp"
#include "platform/linux/stand_ins.hpp"
#include "platform/sharing.hpp"

namespace qp::platform::linux_stand_in {
namespace {

class NoWifiFramework final : public WifiFramework {
 public:
  WifiClientClass* find_client_class() override { return nullptr; }
};

class NoLocationFramework final : public LocationFramework {
 public:
  LocationManagerClass* find_manager_class() override { return nullptr; }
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

WifiFramework& wifi() {
  static NoWifiFramework framework;
  return framework;
}

LocationFramework& location() {
  static NoLocationFramework framework;
  return framework;
}

SharingFramework& sharing() {
  static NoSharingFramework framework;
  return framework;
}

}  // namespace qp::platform::linux_stand_in
