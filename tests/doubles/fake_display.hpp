// Brightness doubles: entry points that are always found, on a display whose
// reported brightness a test sets and whose every set is recorded; and the
// brightness port itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/display_brightness.hpp"
#include "platform/display_services.hpp"

namespace qp::doubles {

struct FakeDisplay {
  static inline std::atomic<float> reported{0.5f};
  static inline std::atomic<int> set_calls{0};
  static inline std::atomic<float> last_set{-1.0f};
  static std::int32_t get(platform::DisplayId, float* out) {
    *out = reported.load();
    return 0;
  }
  static std::int32_t set(platform::DisplayId, float value) {
    ++set_calls;
    last_set = value;
    return 0;
  }
  static platform::DisplayId main() { return 1; }
};

class FakeEntryPoints final : public platform::BrightnessEntryPoints {
 public:
  const platform::BrightnessSymbols& symbols() override { return symbols_; }

 private:
  platform::BrightnessSymbols symbols_{true, FakeDisplay::get, FakeDisplay::set, FakeDisplay::main};
};

// A display at half brightness that keeps what is set, or fails with
// `failure` while a test sets one.
class FakeBrightness final : public platform::DisplayBrightness {
 public:
  std::expected<float, CommandError> brightness() override {
    if (failure) return std::unexpected(*failure);
    return fraction_;
  }
  std::expected<void, CommandError> set_brightness(float fraction) override {
    if (failure) return std::unexpected(*failure);
    fraction_ = fraction;
    return {};
  }
  std::optional<CommandError> failure;

 private:
  float fraction_ = 0.5f;
};

}  // namespace qp::doubles
