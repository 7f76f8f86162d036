// Plain values that cross the shell boundary: geometry, errors, images, events.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qp::shell {

struct ShellError {
  std::string message;
};

template <class T>
using ShellResult = std::expected<T, ShellError>;

// Physical pixels, origin at the top left of the main screen, y downward.
struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

// Logical points (physical pixels divided by the scale factor).
struct LogicalPosition {
  double x = 0;
  double y = 0;
  friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct MonitorInfo {
  PhysicalPosition work_area_position;
  PhysicalSize work_area_size;
  double scale_factor = 1.0;
};

struct RgbaImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// ---- Window events -------------------------------------------------------

// Handed to the window-event handler with a close request; a close that is
// not prevented takes its normal course.
class CloseRequest {
 public:
  void prevent_close() { prevented_ = true; }
  bool prevented() const { return prevented_; }

 private:
  bool prevented_ = false;
};

struct WindowEvent {
  enum class Kind { CloseRequested, Focused, Moved, Resized, ScaleFactorChanged, Destroyed };
  Kind kind;
  bool focused = false;                         // Focused: gained (true) or lost (false)
  std::shared_ptr<CloseRequest> close_request;  // CloseRequested only
};

// ---- Tray ----------------------------------------------------------------

struct TrayEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  enum class Button { Left, Right, Middle };
  enum class ButtonState { Up, Down };

  Kind kind = Kind::Click;
  std::string id;
  LogicalPosition pointer;  // pointer position as the platform reports it
  std::variant<PhysicalPosition, LogicalPosition> rect_position;
  std::variant<PhysicalSize, LogicalSize> rect_size;
  Button button = Button::Left;         // clicks only
  ButtonState state = ButtonState::Up;  // clicks only
};

struct MenuEvent {
  std::string id;
};

// One entry of the tray menu; a separator carries no id or text.
struct MenuEntry {
  bool separator = false;
  std::string id;
  std::string text;
  bool enabled = true;
  std::optional<std::string> accelerator;  // e.g. "CmdOrCtrl+Q"
};

// Where the desktop can show the tray icon, as the shell sees it now.
struct TrayHosts {
  // A StatusNotifierWatcher on the session bus, with a host registered, has
  // taken the icon's item.
  bool status_notifier = false;
  // An XEmbed system tray has embedded the icon.
  bool xembed = false;
  // The XEmbed icon has been offered for TraySpec::embed_wait (since it was
  // last offered) and no tray has taken it.
  bool xembed_waited = false;
  friend bool operator==(const TrayHosts&, const TrayHosts&) = default;
};

// How the icon is shown: as a StatusNotifierItem that the watcher's host
// draws, or as an icon an XEmbed system tray embeds.
enum class TrayWay { StatusNotifierItem, XEmbed };

// The positioner's tray rectangle, in physical pixels as 64-bit floats.
struct TrayRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const TrayRect&, const TrayRect&) = default;
};

enum class ActivationPolicy { Regular, Accessory, Prohibited };

}  // namespace qp::shell
