/*
 * Builds the application's start-up context from three window descriptions, package data, security
 * settings and the caller's assets. generate_context parses the version text first, so a malformed
 * one ends the process before anything else is assembled. The window functions return plain
 * values, and a field they leave unassigned keeps its WindowConfig default.
 */
#include "config/app_context.hpp"

#include <cstdio>
#include <cstdlib>

#include "config/security_policy.hpp"
#include "config/semver.hpp"
#include "config/window_icon.hpp"

namespace qp::config {

namespace {

WindowConfig panel_window() {
  WindowConfig w;
  // default_permission_table lists the same three window labels, so renaming one means changing
  // both places.
  w.label = "panel";
  w.url = "index.html";
  w.title = "Quibblepad";
  w.width = 380;
  w.height = 620;
  w.resizable = false;
  w.focus = false;
  w.transparent = true;
  w.visible = false;
  w.decorations = false;
  w.always_on_top = true;
  w.skip_taskbar = true;
  w.hidden_title = true;
  w.accept_first_mouse = true;
  w.shadow = false;
  w.title_bar_style = TitleBarStyle::Visible;
  return w;
}

WindowConfig welcome_window() {
  WindowConfig w;
  w.label = "welcome";
  // All three windows load the same index.html; only the query string differs between their
  // addresses.
  w.url = "index.html?window=welcome";
  w.title = "Quibblepad";
  w.width = 760;
  w.height = 646;
  w.center = true;
  w.resizable = false;
  w.visible = false;
  w.hidden_title = true;
  w.title_bar_style = TitleBarStyle::Overlay;
  return w;
}

WindowConfig settings_window() {
  WindowConfig w;
  w.label = "settings";
  w.url = "index.html?window=settings";
  w.title = "Quibblepad Settings";
  w.width = 480;
  w.height = 680;
  // The minimum lies below the 480 x 680 opening size, leaving room to shrink by 60 across and 200
  // down.
  w.min_width = 420;
  w.min_height = 480;
  w.visible = false;
  w.hidden_title = true;
  w.title_bar_style = TitleBarStyle::Overlay;
  return w;
}

}  // namespace

SemVer version_or_stop(std::string_view text) {
  if (auto version = parse_semver(text)) return *version;
  const std::string line = "the version \"" + std::string(text) + "\" is not a semantic version\n";
  // The explicit length writes the text whole even if it contains a null character.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::abort();
}

AppContext generate_context(AssetTable assets) {
  const SemVer version = version_or_stop(kVersionText);
  // Designated initialisers must follow the declaration order of AppContext's members, so
  // reordering the struct means reordering this list.
  return AppContext{
      .product_name = "Quibblepad",
      .version = version,
      .identifier = "fun.quibblepad.app",
      .package_info = {.name = "Quibblepad",
                       .version = version,
                       .crate_name = "quibblepad",
                       .authors = "The Quibblepad developers",
                       .description = "A control center where every change is a game"},
      .windows = {panel_window(), welcome_window(), settings_window()},
      .content_security_policy = std::string(kContentSecurityPolicy),
      .default_window_icon_rgba = default_window_icon_rgba(),
      .permissions = default_permission_table(),
      .assets = std::move(assets),
  };
}

}  // namespace qp::config
