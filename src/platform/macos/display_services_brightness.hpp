// The macOS display brightness: the DisplayServices entry points on the main
// display, with the messages their failures are reported with.
#pragma once

#include <string_view>

#include "platform/display_brightness.hpp"
#include "platform/display_services.hpp"

namespace qp {

inline constexpr std::string_view kBrightnessUnavailable =
    "DisplayServices brightness symbols are unavailable on this system";

class DisplayServicesBrightness final : public platform::DisplayBrightness {
 public:
  explicit DisplayServicesBrightness(platform::BrightnessEntryPoints& entry) : entry_(entry) {}

  std::expected<float, CommandError> brightness() override;
  std::expected<void, CommandError> set_brightness(float fraction) override;

 private:
  platform::BrightnessEntryPoints& entry_;
};

}  // namespace qp
