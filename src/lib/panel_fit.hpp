// Sizing the panel to its page's content, re-centring it when the width changes.
#pragma once

#include "lib/panel_state.hpp"
#include "shell/app.hpp"

namespace qp {

// Keeps the width state in `state`.
void fit_panel(const shell::AppHandle& app, PanelState& state, double width, double height);

}  // namespace qp
