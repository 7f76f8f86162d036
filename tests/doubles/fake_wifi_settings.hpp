// A Wi-Fi settings service double: the power it reports, the saved names it
// lists, or the failure it answers with; the power changes asked of it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/wifi_settings.hpp"

namespace qp::doubles {

class FakeWifiSettings final : public platform::WifiSettingsService {
 public:
  bool powered = true;
  std::vector<std::string> saved;
  std::optional<std::string> failure;  // every call fails with it when set
  std::vector<bool> power_changes;

  std::expected<bool, std::string> power() override {
    if (failure) return std::unexpected(*failure);
    return powered;
  }
  std::expected<void, std::string> set_power(bool on) override {
    if (failure) return std::unexpected(*failure);
    power_changes.push_back(on);
    powered = on;
    return {};
  }
  std::expected<std::vector<std::string>, std::string> saved_network_names() override {
    if (failure) return std::unexpected(*failure);
    return saved;
  }
};

}  // namespace qp::doubles
