// The brightness entry points found with dlopen and dlsym: the framework
// paths on the system, a test library in tests.
#pragma once

#include <mutex>
#include <string>

#include "platform/display_services.hpp"

namespace qp::platform::linux_stand_in {

// Opens both libraries (RTLD_LAZY | RTLD_LOCAL) and looks the three entry
// points up; any step that fails gives `available` false. Opened libraries are
// never closed.
BrightnessSymbols load_brightness_symbols(const std::string& display_services_path,
                                          const std::string& core_graphics_path);

class DlopenBrightnessEntryPoints final : public BrightnessEntryPoints {
 public:
  DlopenBrightnessEntryPoints(std::string display_services_path, std::string core_graphics_path);

  const BrightnessSymbols& symbols() override;

  // How many times the libraries were looked at (at most once).
  int load_count() const { return load_count_; }

 private:
  void init_brightness_symbols_once();

  std::string display_services_path_;
  std::string core_graphics_path_;
  std::once_flag once_;
  BrightnessSymbols symbols_;
  int load_count_ = 0;
};

}  // namespace qp::platform::linux_stand_in
