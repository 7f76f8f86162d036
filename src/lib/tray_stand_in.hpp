// The window that stands in for the tray icon while no system tray shows it
// (a desktop without one, or an icon that could not be made): it says that a
// tray is needed, opens the panel and quits, as the tray menu would.
#pragma once

#include <memory>
#include <string_view>

#include "lib/panel_state.hpp"
#include "shell/app.hpp"

namespace qp {

inline constexpr std::string_view kTrayStandInId = "tray-stand-in";

// The notice as the shell shows it; its buttons act on `app` for as long as
// it lives.
shell::NoticeSpec tray_stand_in(const shell::AppHandle& app, std::shared_ptr<PanelState> state);

// Shows it; a failure is written as "[quibblepad] ..." on standard error.
void show_tray_stand_in(const shell::AppHandle& app, std::shared_ptr<PanelState> state);
void close_tray_stand_in(const shell::AppHandle& app);

}  // namespace qp
