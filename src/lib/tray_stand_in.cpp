/*
 * Builds the notice that stands in for the icon, shows it and closes it. Showing and closing meet
 * only through kTrayStandInId, so the id in the notice and the id given to close_notice must stay
 * the same. A press on a button comes back through on_button.
 */
#include "lib/tray_stand_in.hpp"

#include <string>
#include <utility>

#include "lib/panel.hpp"
#include "shell/write_line.hpp"

namespace qp {

shell::NoticeSpec tray_stand_in(const shell::AppHandle& app, std::shared_ptr<PanelState> state) {
  // The shell keeps the notice for the rest of the run; its buttons must not
  // keep the application alive in turn.
  const std::weak_ptr<shell::App> weak = app;
  return {
      .id = std::string(kTrayStandInId),
      .title = "Quibblepad",
      .text =
          "Quibblepad needs a system tray for its icon, and none has shown it. Open "
          "Quibblepad from here, or add a system tray (a notification area) to the "
          "desktop: the icon appears in it. While Quibblepad runs, starting it again "
          "opens its panel too.",
      .buttons = {{.id = "panel", .text = "Open Quibblepad"},
                  {.id = "quit", .text = "Quit Quibblepad"}},
      .on_button =
          [weak, state = std::move(state)](std::string_view button) {
            // Holds the application for the length of the press; if it is already gone, the press
            // does nothing.
            const auto locked = weak.lock();
            if (!locked) return;
            if (button == "panel") {
              show_panel(locked, *state);
            } else if (button == "quit") {
              locked->request_exit(0);
            }
          },
  };
}

void show_tray_stand_in(const shell::AppHandle& app, std::shared_ptr<PanelState> state) {
  // A failure ends here as a written line; the caller is not told.
  if (auto shown = app->show_notice(tray_stand_in(app, std::move(state))); !shown) {
    shell::write_line("[quibblepad] the window in place of the tray icon failed: " +
                      shown.error().message);
  }
}

void close_tray_stand_in(const shell::AppHandle& app) { app->close_notice(kTrayStandInId); }

}  // namespace qp
