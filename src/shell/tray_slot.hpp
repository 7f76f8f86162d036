// The window positioner's lock-guarded slot for the tray icon's last rectangle.
#pragma once

#include <mutex>
#include <optional>

#include "shell/types.hpp"

namespace qp::shell {

class TrayRectSlot {
 public:
  void store(const TrayRect& rect) {
    std::lock_guard lock(mutex_);
    rect_ = rect;
  }
  std::optional<TrayRect> load() const {
    std::lock_guard lock(mutex_);
    return rect_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<TrayRect> rect_;
};

}  // namespace qp::shell
