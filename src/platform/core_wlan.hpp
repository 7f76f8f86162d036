// CoreWLAN, reached by class name at run time: the shared CWWiFiClient, its
// default interface and the networks a scan finds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform_objects.hpp"

namespace qp::platform {

// CoreWLAN's security value for an open network (kCWSecurityNone).
inline constexpr std::int64_t kWifiSecurityNone = 0;

// A CWNetwork found by a scan.
class WifiNetworkObject {
 public:
  virtual ~WifiNetworkObject() = default;
  virtual Retained<StringObject> ssid() const = 0;
  virtual bool supports_security(std::int64_t security) const = 0;
  virtual std::int64_t rssi_value() const = 0;
};

// A CWInterface.
class WifiInterfaceObject {
 public:
  virtual ~WifiInterfaceObject() = default;
  virtual Retained<StringObject> ssid() = 0;
  virtual bool power_on() = 0;
  virtual std::int64_t rssi_value() = 0;  // dBm; 0 when not associated

  // setPower:error:. On false, `error` may hold the reason.
  virtual bool set_power(bool on, Retained<ErrorObject>& error) = 0;

  // scanForNetworksWithName:error: (all networks when `name` is absent).
  // The members of the answered set, each retained, in the set's order; nothing
  // when the scan failed, with `error` possibly holding the reason.
  virtual std::optional<std::vector<Retained<WifiNetworkObject>>> scan_for_networks(
      const std::optional<std::string>& name, Retained<ErrorObject>& error) = 0;

  // associateToNetwork:password:error: (no password when absent).
  virtual bool associate(const WifiNetworkObject& network,
                         const std::optional<std::string>& password,
                         Retained<ErrorObject>& error) = 0;

  // Where a system service stands behind the interface: why one of its reads
  // so far went unanswered (the reads then answer as if not joined); nothing
  // when every read was answered.
  virtual std::optional<std::string> system_failure() const { return std::nullopt; }

  // What a scanned network without a name is: one whose name the system
  // withholds (CoreWLAN does until the location permission is given), or one
  // that broadcasts none, a hidden network (NetworkManager's empty Ssid).
  virtual bool withholds_names() const { return true; }
};

// A CWWiFiClient.
class WifiClientObject {
 public:
  virtual ~WifiClientObject() = default;
  virtual Retained<WifiInterfaceObject> interface() = 0;  // nothing when absent
  // Why the last interface() gave nothing when the system service behind it
  // did not answer, as opposed to there being no interface.
  virtual std::optional<std::string> system_failure() const { return std::nullopt; }
};

// The class CWWiFiClient; classes are never released.
class WifiClientClass {
 public:
  virtual ~WifiClientClass() = default;
  virtual Retained<WifiClientObject> shared_wifi_client() = 0;  // nothing when absent
};

class WifiFramework {
 public:
  virtual ~WifiFramework() = default;
  // The class named "CWWiFiClient", or nullptr when this system has none.
  virtual WifiClientClass* find_client_class() = 0;
};

}  // namespace qp::platform
