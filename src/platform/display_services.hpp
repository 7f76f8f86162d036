// The brightness entry points: DisplayServicesGetBrightness and
// DisplayServicesSetBrightness of the private DisplayServices framework and
// CGMainDisplayID of CoreGraphics, found at run time.
#pragma once

#include <cstdint>

namespace qp::platform {

using DisplayId = std::uint32_t;
// (display, out fraction 0..1) -> status, 0 on success
using GetBrightnessFn = std::int32_t (*)(DisplayId display, float* brightness);
// (display, fraction 0..1) -> status, 0 on success
using SetBrightnessFn = std::int32_t (*)(DisplayId display, float brightness);
using MainDisplayIdFn = DisplayId (*)();

inline constexpr const char* kDisplayServicesPath =
    "/System/Library/PrivateFrameworks/DisplayServices.framework/DisplayServices";
inline constexpr const char* kCoreGraphicsPath =
    "/System/Library/Frameworks/CoreGraphics.framework/CoreGraphics";

// The three addresses mean something only when `available` is true.
struct BrightnessSymbols {
  bool available = false;
  GetBrightnessFn get_brightness = nullptr;
  SetBrightnessFn set_brightness = nullptr;
  MainDisplayIdFn main_display_id = nullptr;
};

class BrightnessEntryPoints {
 public:
  virtual ~BrightnessEntryPoints() = default;

  // The entry points, looked up on the first use and never again (a failed
  // lookup is not retried); concurrent first users wait for the one lookup.
  virtual const BrightnessSymbols& symbols() = 0;
};

}  // namespace qp::platform
