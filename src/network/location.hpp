// The Location Services permission that Wi-Fi network names depend on: its
// status as the program sees it, and the one request for it.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>

#include "platform/core_location.hpp"

namespace qp::network {

enum class LocationStatus { Undetermined, Refused, Granted };

// Read afresh from CLLocationManager's class-level status; no class is Refused.
LocationStatus location_status(platform::LocationFramework& location);
LocationStatus location_status_from(std::int32_t authorization_status);

// "Undetermined", "Refused" or "Granted".
std::string_view fmt_location_status(LocationStatus status);

// Holds the one location manager of the run: filled by the first request,
// never replaced, kept alive as long as the run's state. The permission request is
// the only code that touches it, on the main thread; the lock keeps to one
// borrower at a time.
class LocationManagerSlot {
 public:
  // Runs `use` with the slot's content, one caller at a time.
  template <class F>
  void borrow(F use) {
    std::lock_guard lock(mutex_);
    use(manager_);
  }
  bool holds_manager() {
    std::lock_guard lock(mutex_);
    return manager_ != nullptr;
  }

 private:
  std::mutex mutex_;
  platform::Retained<platform::LocationManagerObject> manager_;
};

// Main thread only. Creates the manager and asks for when-in-use permission
// the first time; does nothing once the slot holds a manager or when the class
// or the manager is missing. The outcome shows in later status reads.
void request_location_authorization(platform::LocationFramework& location,
                                    LocationManagerSlot& slot);

}  // namespace qp::network
