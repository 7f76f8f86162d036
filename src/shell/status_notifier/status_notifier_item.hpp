// The tray icon as a StatusNotifierItem on the session bus, its menu as a
// com.canonical.dbusmenu object that libdbusmenu-glib serves. The item
// registers with the StatusNotifierWatcher whenever one with a host is on the
// bus, again when a watcher appears later, and tells its owner each time a
// host comes to have it or no longer has it. GLib and GIO only: the GTK shell
// draws the images and the menu for hosts that do not.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/types.hpp"

namespace qp::shell::status_notifier {

inline constexpr const char* kItemPath = "/StatusNotifierItem";
inline constexpr const char* kMenuPath = "/MenuBar";

// The pixels of an RGBA image as IconPixmap carries them: ARGB32 in network
// byte order, row by row.
std::vector<std::uint8_t> argb32_big_endian(const RgbaImage& image);

struct ItemSpec {
  std::string id;                  // Id: the same in every session
  std::string title;               // Title
  std::vector<RgbaImage> pixmaps;  // IconPixmap, one image per size
  std::vector<MenuEntry> menu;
  std::function<void(std::int32_t x, std::int32_t y)> on_activate;
  std::function<void(std::int32_t x, std::int32_t y)> on_context_menu;
  std::function<void(const std::string& item_id)> on_menu_item;
  // Whether a watcher with a registered host has the item: first once the bus
  // has told, then at each change.
  std::function<void(bool hosted)> on_host;
  // Every call to the watcher waits at most this long.
  std::chrono::milliseconds call_timeout{2000};
};

class StatusNotifierItem {
 public:
  // Main thread. An error when the session bus cannot be reached.
  static ShellResult<std::unique_ptr<StatusNotifierItem>> create(ItemSpec spec);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // "Active" while the item is the icon's way in; "Passive" (hosts may leave
  // it out) while the XEmbed icon is.
  void set_active(bool active);

  struct State;

 private:
  explicit StatusNotifierItem(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace qp::shell::status_notifier
