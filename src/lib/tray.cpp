#include "lib/tray.hpp"

#include <cstdio>
#include <utility>
#include <variant>

#include "config/window_icon.hpp"
#include "lib/panel.hpp"
#include "lib/tray_host_choice.hpp"
#include "lib/tray_stand_in.hpp"
#include "lib/window_commands.hpp"
#include "shell/write_line.hpp"

namespace qp {

namespace {

shell::ShellResult<void> build_tray(const shell::AppHandle& app,
                                    std::shared_ptr<PanelState> state) {
  auto icon = app->decode_png(config::tray_icon_png());
  if (!icon) return std::unexpected(icon.error());

  // The shell keeps the icon for the rest of the run; its handlers must not
  // keep the application alive in turn.
  const std::weak_ptr<shell::App> weak = app;
  shell::TraySpec spec{
      .id = std::string(kTrayId),
      .title = "Quibblepad",
      .icon = std::move(*icon),
      .icon_as_template = true,
      .menu = tray_menu(),
      .menu_on_left_click = false,
      .on_tray_event =
          [weak, state](const shell::TrayEvent& event) {
            if (const auto locked = weak.lock()) handle_tray_event(locked, *state, event);
          },
      .on_menu_event =
          [weak, state](const shell::MenuEvent& event) {
            if (const auto locked = weak.lock()) handle_menu_event(locked, *state, event);
          },
      .on_hosts =
          [weak, state,
           choice = std::make_shared<TrayHostChoice>()](const shell::TrayHosts& hosts) {
            // The choice is updated before the application is locked, so a way is returned even
            // when the application is gone. Copies of this handler share one TrayHostChoice
            // through the pointer, so its state carries over from one update to the next.
            const auto step = choice->update(hosts);
            if (const auto locked = weak.lock()) follow_tray_hosts(locked, state, step);
            return step.way;
          },
      .embed_wait = kTrayEmbedWait,
  };
  return app->build_tray_icon(std::move(spec));
}

}  // namespace

// The ids are the contract with handle_menu_event, which compares them as text: an id changed here
// alone leaves an entry that does nothing when chosen.
std::vector<shell::MenuEntry> tray_menu() {
  return {
      {.separator = false,
       .id = "panel",
       .text = "Open Quibblepad",
       .enabled = true,
       .accelerator = std::nullopt},
      {.separator = false,
       .id = "settings",
       .text = "Settings\u2026",
       .enabled = true,
       .accelerator = "CmdOrCtrl+,"},
      {.separator = true, .id = "", .text = "", .enabled = true, .accelerator = std::nullopt},
      {.separator = false,
       .id = "quit",
       .text = "Quit Quibblepad",
       .enabled = true,
       .accelerator = "CmdOrCtrl+Q"},
  };
}

shell::ShellResult<void> install_tray(const shell::AppHandle& app,
                                      std::shared_ptr<PanelState> state) {
  auto result = build_tray(app, state);
  // Success is reported once a tray has taken the icon (report_tray_embedding).
  if (!result) {
    shell::write_line("[quibblepad] tray icon failed: " + result.error().message);
    show_tray_stand_in(app, std::move(state));
  }
  return result;
}

void follow_tray_hosts(const shell::AppHandle& app, std::shared_ptr<PanelState> state,
                       const TrayHostChoice::Step& step) {
  for (const auto& line : step.lines) shell::write_line(line);
  switch (step.stand_in) {
    case TrayHostChoice::StandIn::Show:
      show_tray_stand_in(app, std::move(state));
      break;
    case TrayHostChoice::StandIn::Close:
      close_tray_stand_in(app);
      break;
    case TrayHostChoice::StandIn::Keep:
      break;
  }
}

shell::TrayRect tray_rect_of(const shell::TrayEvent& event) {
  // Physical and logical values are taken alike; whole pixels convert exactly.
  const auto [x, y] = std::visit(
      [](const auto& position) { return std::pair<double, double>(position.x, position.y); },
      event.rect_position);
  const auto [width, height] = std::visit(
      [](const auto& size) { return std::pair<double, double>(size.width, size.height); },
      event.rect_size);
  return {x, y, width, height};
}

void handle_tray_event(const shell::AppHandle& app, PanelState& state,
                       const shell::TrayEvent& event) {
  using Kind = shell::TrayEvent::Kind;
  if (event.kind == Kind::DoubleClick) return;
  // Stored before the toggle because show_panel reads the rectangle to place the panel; the other
  // order would place it by the previous event's rectangle. Events that do not toggle refresh it
  // too.
  app->tray_rect_state().store(tray_rect_of(event));
  // Only the release of the left button toggles. Acting on the press as well would toggle twice in
  // one click and leave the panel as it was.
  if (event.kind == Kind::Click && event.button == shell::TrayEvent::Button::Left &&
      event.state == shell::TrayEvent::ButtonState::Up) {
    toggle_panel(app, state);
  }
}

void handle_menu_event(const shell::AppHandle& app, PanelState& state,
                       const shell::MenuEvent& event) {
  if (event.id == "quit") {
    app->request_exit(0);
  } else if (event.id == "panel") {
    // This shows instead of toggling, so choosing the entry while the panel is visible keeps it
    // open and places it afresh. An id that matches no branch is ignored.
    show_panel(app, state);
  } else if (event.id == "settings") {
    open_settings(app);
  }
}

}  // namespace qp
