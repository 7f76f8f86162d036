/*
 * Maps the system's authorization number to three states and asks for the permission at most once
 * per slot. Asking does not wait for the user: the answer is seen by calling location_status
 * again, as the scan task does in its polling loop.
 */
#include "network/location.hpp"

namespace qp::network {

LocationStatus location_status_from(std::int32_t authorization_status) {
  switch (authorization_status) {
    case 0:
      return LocationStatus::Undetermined;
    case 3:
    case 4:
      return LocationStatus::Granted;
    default:
      // 1 restricted, 2 denied, and any value this program does not know.
      return LocationStatus::Refused;
  }
}

LocationStatus location_status(platform::LocationFramework& location) {
  auto* manager_class = location.find_manager_class();
  if (manager_class == nullptr) return LocationStatus::Refused;
  return location_status_from(manager_class->authorization_status());
}

std::string_view fmt_location_status(LocationStatus status) {
  switch (status) {
    case LocationStatus::Undetermined:
      return "Undetermined";
    case LocationStatus::Refused:
      return "Refused";
    case LocationStatus::Granted:
      return "Granted";
  }
  return "Refused";
}

void request_location_authorization(platform::LocationFramework& location,
                                    LocationManagerSlot& slot) {
  // The lock is held throughout, so nothing called from here may borrow the slot again: std::mutex
  // is not recursive.
  slot.borrow([&](platform::Retained<platform::LocationManagerObject>& manager) {
    if (manager) return;
    auto* manager_class = location.find_manager_class();
    if (manager_class == nullptr) return;
    auto created = manager_class->new_manager();
    if (!created) return;
    created->request_when_in_use_authorization();
    // Kept in the slot, since the local reference ends with this call. When creation fails the
    // slot stays empty and a later request tries again.
    manager = std::move(created);
  });
}

}  // namespace qp::network
