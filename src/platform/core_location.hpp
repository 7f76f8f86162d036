// CoreLocation, reached by class name at run time: CLLocationManager's
// authorisation status and the when-in-use request.
#pragma once

#include <cstdint>

#include "platform/platform_objects.hpp"

namespace qp::platform {

// A CLLocationManager.
class LocationManagerObject {
 public:
  virtual ~LocationManagerObject() = default;
  // Asks the user; the answer shows up in later authorisation status reads.
  virtual void request_when_in_use_authorization() = 0;
};

// The class CLLocationManager. Callable from any thread.
class LocationManagerClass {
 public:
  virtual ~LocationManagerClass() = default;
  // 0 not determined, 1 restricted, 2 denied, 3 always, 4 when in use.
  virtual std::int32_t authorization_status() = 0;
  virtual Retained<LocationManagerObject> new_manager() = 0;  // nothing when it fails
};

class LocationFramework {
 public:
  virtual ~LocationFramework() = default;
  // The class named "CLLocationManager", or nullptr when this system has none.
  virtual LocationManagerClass* find_manager_class() = 0;
};

}  // namespace qp::platform
