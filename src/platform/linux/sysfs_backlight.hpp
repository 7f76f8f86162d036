// The display brightness on Linux: a backlight device of sysfs
// (<root>/class/backlight/<device>), read from its brightness and
// max_brightness files and changed through a BrightnessWriter (logind).
#pragma once

#include <optional>
#include <string>

#include "platform/display_brightness.hpp"
#include "platform/linux/logind_session.hpp"

namespace qp::platform::linux_stand_in {

inline constexpr std::string_view kNoBacklight = "this system has no backlight device";

class SysfsBacklight final : public DisplayBrightness {
 public:
  // `sysfs_root`: "/sys" on the machine, a written tree in tests.
  SysfsBacklight(std::string sysfs_root, BrightnessWriter& writer);

  std::expected<float, CommandError> brightness() override;
  std::expected<void, CommandError> set_brightness(float fraction) override;

  // The device that stands for the main display: the first by name among
  // those of type "firmware", then "platform", then any other; nothing when
  // there is none. Looked up at each call, since devices come and go.
  std::optional<std::string> device() const;

 private:
  struct Reading {
    std::string device;
    std::uint32_t brightness = 0;
    std::uint32_t max_brightness = 0;
  };
  std::expected<Reading, CommandError> read() const;

  std::string root_;
  BrightnessWriter& writer_;
};

}  // namespace qp::platform::linux_stand_in
