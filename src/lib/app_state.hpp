// The program's own state for one run: made at start-up and shared by the
// handlers it gives the shell, so it lives as long as the shell keeps them.
#pragma once

#include <memory>

#include "lib/panel_state.hpp"
#include "network/location.hpp"
#include "share/share_link.hpp"

namespace qp {

struct AppState {
  std::shared_ptr<PanelState> panel = std::make_shared<PanelState>();
  // Shared with the main-thread work that shows a picker.
  std::shared_ptr<SharePickerSlot> share_picker = std::make_shared<SharePickerSlot>();
  // The location manager that asked for the permission, kept for the run.
  std::shared_ptr<network::LocationManagerSlot> location_manager =
      std::make_shared<network::LocationManagerSlot>();
};

}  // namespace qp
