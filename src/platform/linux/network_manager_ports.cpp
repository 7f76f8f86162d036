// Wi-Fi on this machine goes through NetworkManager on the system bus; when
// it does not answer, the Wi-Fi commands fail as on a machine without Wi-Fi.
// Linux keeps no Location Services gate in front of network names, so the
// location port reports the permission as granted.
#include "platform/core_location.hpp"
#include "platform/linux/network_manager_wifi.hpp"
#include "platform/linux/stand_ins.hpp"

namespace qp::platform::linux_stand_in {
namespace {

constexpr std::int32_t kAuthorizedAlways = 3;

class UngatedLocationClass final : public LocationManagerClass {
 public:
  std::int32_t authorization_status() override { return kAuthorizedAlways; }
  Retained<LocationManagerObject> new_manager() override { return nullptr; }
};

class UngatedLocationFramework final : public LocationFramework {
 public:
  LocationManagerClass* find_manager_class() override { return &class_; }

 private:
  UngatedLocationClass class_;
};

network_manager::NetworkManagerWifi& system_network_manager() {
  static network_manager::NetworkManagerWifi wifi(std::nullopt);
  return wifi;
}

}  // namespace

WifiFramework& wifi() { return system_network_manager().framework(); }

WifiSettingsService& wifi_settings() { return system_network_manager().settings(); }

LocationFramework& location() {
  static UngatedLocationFramework framework;
  return framework;
}

}  // namespace qp::platform::linux_stand_in
