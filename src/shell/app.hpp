// The application handle: what the program's code sees of the running shell.
// Cloneable (shared); window lookups are by label at the time of the call.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/tray_slot.hpp"
#include "shell/types.hpp"
#include "shell/window.hpp"

namespace qp::shell {

class Runtime;

using TrayEventHandler = std::function<void(const TrayEvent&)>;
using MenuEventHandler = std::function<void(const MenuEvent&)>;
// Called on the main thread whenever what can show the icon changes; answers
// which way shows it. The other is withdrawn (a StatusNotifierItem passive, an
// XEmbed icon hidden) and offered again once the handler asks for it.
using TrayHostsHandler = std::function<TrayWay(const TrayHosts&)>;

struct TraySpec {
  std::string id;
  std::string title;  // the program's name, for hosts that show one
  RgbaImage icon;
  bool icon_as_template = false;
  std::vector<MenuEntry> menu;
  bool menu_on_left_click = true;
  // A StatusNotifierItem host's activation at (x, y) arrives as a left-button
  // release whose rectangle is that point, 0 x 0 physical pixels.
  TrayEventHandler on_tray_event;
  MenuEventHandler on_menu_event;
  TrayHostsHandler on_hosts;
  std::chrono::milliseconds embed_wait{0};
};

// A small window of the shell's own (no page) with a text and buttons.
struct NoticeButton {
  std::string id;
  std::string text;
};

struct NoticeSpec {
  std::string id;  // also the window's role
  std::string title;
  std::string text;
  std::vector<NoticeButton> buttons;  // in order; the first is the default
  std::function<void(std::string_view button_id)> on_button;
};

class App {
 public:
  virtual ~App() = default;

  virtual std::shared_ptr<Window> find_window(std::string_view label) = 0;
  virtual std::vector<std::shared_ptr<Window>> windows() = 0;

  // Events to pages: to the webview labelled `target`, or to every webview.
  virtual ShellResult<void> emit_to(std::string_view target, std::string_view event,
                                    const nlohmann::json& payload) = 0;
  virtual ShellResult<void> emit(std::string_view event, const nlohmann::json& payload) = 0;

  // Ends the event loop with `code` after the shell's exit processing.
  virtual void request_exit(int code) = 0;

  // Runs `task` on the main thread: at once when already there, else later
  // from the event loop.
  virtual ShellResult<void> run_on_main_thread(std::function<void()> task) = 0;
  virtual bool on_main_thread() const = 0;

  virtual Runtime& runtime() = 0;
  virtual TrayRectSlot& tray_rect_state() = 0;

  virtual ShellResult<void> set_activation_policy(ActivationPolicy policy) = 0;
  virtual ShellResult<RgbaImage> decode_png(std::span<const std::uint8_t> png) = 0;
  // Places the icon in the tray; it stays registered for the rest of the run.
  virtual ShellResult<void> build_tray_icon(TraySpec spec) = 0;
  // Puts UTF-8 text on the desktop's clipboard. The shell offers it until
  // another program takes the clipboard; nothing is ever read back from it.
  virtual ShellResult<void> set_clipboard_text(std::string text) = 0;
  // Shows the notice window (a notice of that id already there is raised and
  // keeps its buttons); closing it hides it. close_notice hides it too.
  virtual ShellResult<void> show_notice(NoticeSpec spec) = 0;
  virtual void close_notice(std::string_view id) = 0;
};

using AppHandle = std::shared_ptr<App>;

}  // namespace qp::shell
