// Sizing the panel to its page's content, re-centring it when the width changes.
#pragma once

#include <cstdint>
#include <mutex>

#include "shell/app.hpp"

namespace qp {

// The panel's width state: whether it has grown since its last shrink, and its
// x before the first growth (meaningful only while expanded).
struct PanelFit {
  bool expanded = false;
  std::int32_t saved_x = 0;
};

struct PanelFitSlot {
  std::mutex mutex;
  PanelFit state;
};

extern PanelFitSlot PANEL_FIT;

void fit_panel(const shell::AppHandle& app, double width, double height);

}  // namespace qp
