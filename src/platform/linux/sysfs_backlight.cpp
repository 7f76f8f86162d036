/*
 * Reads and sets the brightness of one backlight device, as a fraction of that device's own
 * maximum. Both operations go through read(), which picks the device anew and takes its present
 * and maximum values from sysfs. A change is not written to sysfs here but handed to the
 * BrightnessWriter as a raw device value.
 */
#include "platform/linux/sysfs_backlight.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/linux/proc_text.hpp"
#include "platform/linux/stand_ins.hpp"

namespace qp::platform::linux_stand_in {
namespace {

// Firmware interfaces drive the panel as the maker meant; platform drivers
// next; raw registers of the graphics card last.
int type_rank(const std::optional<std::string>& type) {
  // A device whose type cannot be read stays a candidate, in the last rank.
  if (!type) return 2;
  const std::string_view word = std::string_view(*type).substr(0, type->find_first_of(" \n"));
  if (word == "firmware") return 0;
  if (word == "platform") return 1;
  return 2;
}

std::optional<std::uint32_t> read_number(const std::string& path) {
  const auto text = read_text_file(path);
  if (!text) return std::nullopt;
  std::string_view digits = *text;
  while (!digits.empty() && (digits.back() == '\n' || digits.back() == ' '))
    digits.remove_suffix(1);
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be one number: "937\n" gives 937, while an empty text, "12 a" or a value
  // beyond 32 bits gives nothing.
  if (ec != std::errc() || digits.empty() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

// The writer is held by reference and must outlive this object.
SysfsBacklight::SysfsBacklight(std::string sysfs_root, BrightnessWriter& writer)
    : root_(std::move(sysfs_root)), writer_(writer) {}

std::optional<std::string> SysfsBacklight::device() const {
  std::error_code error;
  std::vector<std::pair<int, std::string>> found;
  for (const auto& entry : std::filesystem::directory_iterator(root_ + "/class/backlight", error)) {
    const std::string name = entry.path().filename().string();
    found.emplace_back(type_rank(read_text_file(entry.path().string() + "/type")), name);
  }
  if (error || found.empty()) return std::nullopt;
  // Pairs compare by rank first and then by name, so (0, "acpi_video0") wins over (2,
  // "intel_backlight"), and the order in which the folder lists its entries does not matter.
  return std::min_element(found.begin(), found.end())->second;
}

std::expected<SysfsBacklight::Reading, CommandError> SysfsBacklight::read() const {
  auto name = device();
  if (!name) return std::unexpected(platform_error(std::string(kNoBacklight)));
  const std::string folder = root_ + "/class/backlight/" + *name;
  const auto max_brightness = read_number(folder + "/max_brightness");
  const auto brightness = read_number(folder + "/brightness");
  // A maximum of 0 is refused because brightness() divides by it.
  if (!max_brightness || *max_brightness == 0 || !brightness) {
    return std::unexpected(
        platform_error("could not read the brightness of the backlight device " + *name));
  }
  return Reading{*name, *brightness, *max_brightness};
}

std::expected<float, CommandError> SysfsBacklight::brightness() {
  auto reading = read();
  if (!reading) return std::unexpected(std::move(reading.error()));
  return static_cast<float>(static_cast<double>(reading->brightness) /
                            static_cast<double>(reading->max_brightness));
}

std::expected<void, CommandError> SysfsBacklight::set_brightness(float fraction) {
  auto reading = read();
  if (!reading) return std::unexpected(std::move(reading.error()));
  const double clamped = std::clamp(static_cast<double>(fraction), 0.0, 1.0);
  // Rounds to the nearest step: a fraction of 0.5 with a maximum of 937 is 468.5 and becomes 469.
  // Truncating would let the level drift down when a reading is set again.
  const auto value = static_cast<std::uint32_t>(
      std::lround(clamped * static_cast<double>(reading->max_brightness)));
  // The device name comes from the same reading as the maximum, so the value fits the device it is
  // sent to.
  return writer_.set_brightness("backlight", reading->device, value);
}

DisplayBrightness& display_brightness() {
  // Declared before the backlight that refers to it: statics are destroyed in reverse order, so
  // the writer outlives its user.
  static LogindSession logind;
  static SysfsBacklight backlight("/sys", logind);
  return backlight;
}

}  // namespace qp::platform::linux_stand_in
