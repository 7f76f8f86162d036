// AppKit's sharing-service picker and the pieces it is shown with: a window's
// content view, NSURL and NSSharingServicePicker. Main thread only.
#pragma once

#include <string_view>

#include "platform/platform_objects.hpp"
#include "shell/window.hpp"

namespace qp::platform {

// An NSRect: origin at the bottom left, y upward.
struct ViewRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

// NSRectEdge value of the rectangle's minimum-y edge (its lower edge in view coordinates).
inline constexpr int kRectEdgeMinY = 1;

// An NSView.
class ViewObject {
 public:
  virtual ~ViewObject() = default;
  virtual ViewRect bounds() const = 0;
};

// An NSSharingServicePicker.
class SharingPickerObject {
 public:
  virtual ~SharingPickerObject() = default;
  // showRelativeToRect:ofView:preferredEdge:
  virtual void show_relative_to_rect(const ViewRect& rect, const ViewObject& view,
                                     int preferred_edge) = 0;
};

class SharingFramework {
 public:
  virtual ~SharingFramework() = default;
  // Whether this system has a share picker at all.
  virtual bool picker_available() const { return true; }
  // contentView of the native window; nothing when it has none.
  virtual Retained<ViewObject> content_view(shell::NativeWindowRef window) = 0;
  // An NSString of `text` (UTF-8), then NSURL URLWithString:; nothing when it is no URL.
  virtual Retained<UrlObject> url_with_string(std::string_view text) = 0;
  // A one-element NSArray of `url` and NSSharingServicePicker initWithItems: with it.
  virtual Retained<SharingPickerObject> make_picker(const UrlObject& url) = 0;
};

}  // namespace qp::platform
