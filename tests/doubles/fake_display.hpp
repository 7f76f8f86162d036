// A brightness double: entry points that are always found, on a display whose
// reported brightness a test sets and whose every set is recorded.
#pragma once

#include <atomic>
#include <cstdint>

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

}  // namespace qp::doubles
