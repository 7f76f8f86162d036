/*
 * Resolves the three brightness functions at run time by library path and symbol name, so the
 * program also starts where the libraries are missing. A DlopenBrightnessEntryPoints keeps the two
 * paths and does the lookup at the first symbols() call; later calls, from whichever thread, get
 * the same stored record.
 */
#include "platform/linux/dlopen_brightness.hpp"

#include <dlfcn.h>

#include "platform/linux/stand_ins.hpp"

namespace qp::platform::linux_stand_in {

namespace {

template <class Fn>
Fn symbol(void* handle, const char* name) {
  // Converting a data pointer to a function pointer is what dlsym is made for.
  return reinterpret_cast<Fn>(dlsym(handle, name));
}

}  // namespace

BrightnessSymbols load_brightness_symbols(const std::string& display_services_path,
                                          const std::string& core_graphics_path) {
  // RTLD_LOCAL keeps the libraries' names out of the symbol lookups of libraries loaded later.
  constexpr int kMode = RTLD_LAZY | RTLD_LOCAL;
  void* display_services = dlopen(display_services_path.c_str(), kMode);
  if (display_services == nullptr) return {};
  void* core_graphics = dlopen(core_graphics_path.c_str(), kMode);
  if (core_graphics == nullptr) return {};
  // Each early return below gives a default record instead of `found`, so a caller never gets some
  // pointers set next to a missing one.
  BrightnessSymbols found;
  found.get_brightness = symbol<GetBrightnessFn>(display_services, "DisplayServicesGetBrightness");
  if (found.get_brightness == nullptr) return {};
  found.set_brightness = symbol<SetBrightnessFn>(display_services, "DisplayServicesSetBrightness");
  if (found.set_brightness == nullptr) return {};
  found.main_display_id = symbol<MainDisplayIdFn>(core_graphics, "CGMainDisplayID");
  if (found.main_display_id == nullptr) return {};
  found.available = true;
  return found;
}

DlopenBrightnessEntryPoints::DlopenBrightnessEntryPoints(std::string display_services_path,
                                                         std::string core_graphics_path)
    : display_services_path_(std::move(display_services_path)),
      core_graphics_path_(std::move(core_graphics_path)) {}

const BrightnessSymbols& DlopenBrightnessEntryPoints::symbols() {
  // A failed load counts as done too: call_once does not run it again, so a library that appears
  // later is not picked up.
  std::call_once(once_, [this] { init_brightness_symbols_once(); });
  return symbols_;
}

void DlopenBrightnessEntryPoints::init_brightness_symbols_once() {
  ++load_count_;
  symbols_ = load_brightness_symbols(display_services_path_, core_graphics_path_);
}

// The process-wide record: the framework paths, which do not exist on Linux,
// so brightness is unavailable here.
BrightnessEntryPoints& brightness() {
  static DlopenBrightnessEntryPoints entry_points(kDisplayServicesPath, kCoreGraphicsPath);
  return entry_points;
}

}  // namespace qp::platform::linux_stand_in
