// Sizing the panel to its page's content, re-centring it when the width changes.
#pragma once

#include "shell/app.hpp"

namespace qp {

void fit_panel(const shell::AppHandle& app, double width, double height);

}  // namespace qp
