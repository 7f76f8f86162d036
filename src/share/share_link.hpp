// The share command: the system's sharing-service picker for one link,
// anchored to a rectangle of the calling window's page.
#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ports.hpp"
#include "platform/sharing.hpp"
#include "shell/command_call.hpp"
#include "shell/window.hpp"

namespace qp {

// Keeps the picker shown last alive until the next share replaces it.
// Touched only by main-thread work; the lock keeps it to one user at a time.
class SharePickerSlot {
 public:
  void store(platform::Retained<platform::SharingPickerObject> picker) {
    platform::Retained<platform::SharingPickerObject> previous;
    std::lock_guard lock(mutex_);
    previous = std::move(picker_);
    picker_ = std::move(picker);
  }
  bool holds_picker() {
    std::lock_guard lock(mutex_);
    return picker_ != nullptr;
  }

 private:
  std::mutex mutex_;
  platform::Retained<platform::SharingPickerObject> picker_;
};

// The work handed to the main thread.
struct ShareRequest {
  std::string url;
  shell::NativeWindowRef window = nullptr;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// A rectangle of the page (origin top left, y downward) in the coordinates of
// a content view `view_height` high (origin bottom left, y upward).
platform::ViewRect page_rect_in_view(double x, double y, double width, double height,
                                     double view_height);

// Main thread: shows the picker below the anchor, or nothing when the window
// has no content view or the text is no URL.
void show_share_picker(platform::SharingFramework& sharing, SharePickerSlot& slot,
                       ShareRequest request);

// The failure on a system without a share picker; the page then copies the link.
inline constexpr std::string_view kNoSharePickerText = "no share picker on this system";

// Finds the native window and posts the picker to the main thread, which
// keeps it in `slot`; a failure is the text the call is rejected with.
std::expected<void, std::string> share_link(shell::App& app, shell::Window& window,
                                            const platform::Ports& ports, std::string url, double x,
                                            double y, double width, double height,
                                            std::shared_ptr<SharePickerSlot> slot);

// Reads the calling window, "url", "x", "y", "width", "height", and answers.
void share_link_command(shell::CommandCall& call, const platform::Ports& ports,
                        std::shared_ptr<SharePickerSlot> slot);

}  // namespace qp
