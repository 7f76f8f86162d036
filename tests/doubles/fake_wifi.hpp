// A CoreWLAN double: a client class that may be missing, a shared client that
// may give no interface, an interface whose power, name, signal, scan results
// and association answers a test sets, and a record of what was asked.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "doubles/fake_objects.hpp"
#include "platform/core_wlan.hpp"

namespace qp::doubles {

// One network a scan of the double finds.
struct NetworkSpec {
  std::optional<std::string> ssid;
  bool secure = true;
  std::int64_t rssi = -60;
  int id = 0;  // tells apart networks of one name in association records
};

inline NetworkSpec network(std::optional<std::string> ssid, std::int64_t rssi, bool secure = true,
                           int id = 0) {
  NetworkSpec spec;
  spec.ssid = std::move(ssid);
  spec.rssi = rssi;
  spec.secure = secure;
  spec.id = id;
  return spec;
}

struct Association {
  int network_id = 0;
  std::optional<std::string> ssid;
  std::optional<std::string> password;
};

class FakeWifi final : public platform::WifiFramework {
 public:
  // ---- set-up ----
  bool has_class = true;
  bool has_client = true;
  bool has_interface = true;
  bool power = true;
  std::optional<std::string> ssid;
  std::int64_t rssi = 0;
  // A scan answers these networks, or fails with `scan_error` when unset.
  std::optional<std::vector<NetworkSpec>> scan_result = std::vector<NetworkSpec>{};
  std::optional<ErrorSpec> scan_error;
  // A scan that throws this text, as a job that breaks down would.
  std::optional<std::string> scan_throws;
  bool set_power_succeeds = true;
  std::optional<ErrorSpec> set_power_error;
  bool associate_succeeds = true;
  std::optional<ErrorSpec> associate_error;
  // Runs at the start of every scan, on the scanning thread (a test can hold
  // the scan there).
  std::function<void()> before_scan;
  // What the client and the interface say of a system service that did not
  // answer (the readings still answer as set above).
  std::optional<std::string> system_failure;
  // Unnamed networks are withheld names (true) or hidden networks (false).
  bool withholds_names = true;

  // ---- observation ----
  int live_objects() const { return counter_->live(); }
  std::vector<std::optional<std::string>> scans() const {
    std::lock_guard lock(mutex_);
    return scans_;
  }
  std::vector<bool> power_requests() const {
    std::lock_guard lock(mutex_);
    return power_requests_;
  }
  std::vector<Association> associations() const {
    std::lock_guard lock(mutex_);
    return associations_;
  }

  platform::WifiClientClass* find_client_class() override {
    return has_class ? &client_class_ : nullptr;
  }

 private:
  class Network final : public platform::WifiNetworkObject, Counted {
   public:
    Network(LiveCounter counter, NetworkSpec spec)
        : Counted(std::move(counter)), spec_(std::move(spec)) {}
    platform::Retained<platform::StringObject> ssid() const override {
      return make_string(counter(), spec_.ssid);
    }
    bool supports_security(std::int64_t security) const override {
      // An open network offers only the open mode; a secured one only its own.
      return (security == platform::kWifiSecurityNone) != spec_.secure;
    }
    std::int64_t rssi_value() const override { return spec_.rssi; }
    const NetworkSpec& spec() const { return spec_; }

   private:
    NetworkSpec spec_;
  };

  class Interface final : public platform::WifiInterfaceObject, Counted {
   public:
    Interface(LiveCounter counter, FakeWifi& wifi) : Counted(std::move(counter)), wifi_(wifi) {}
    platform::Retained<platform::StringObject> ssid() override {
      return make_string(counter(), wifi_.ssid);
    }
    bool power_on() override { return wifi_.power; }
    std::int64_t rssi_value() override { return wifi_.rssi; }
    std::optional<std::string> system_failure() const override { return wifi_.system_failure; }
    bool withholds_names() const override { return wifi_.withholds_names; }
    bool set_power(bool on, platform::Retained<platform::ErrorObject>& error) override {
      std::lock_guard lock(wifi_.mutex_);
      wifi_.power_requests_.push_back(on);
      if (!wifi_.set_power_succeeds) {
        error = make_error(counter(), wifi_.set_power_error);
        return false;
      }
      wifi_.power = on;
      return true;
    }
    std::optional<std::vector<platform::Retained<platform::WifiNetworkObject>>> scan_for_networks(
        const std::optional<std::string>& name,
        platform::Retained<platform::ErrorObject>& error) override {
      if (wifi_.before_scan) wifi_.before_scan();
      std::lock_guard lock(wifi_.mutex_);
      wifi_.scans_.push_back(name);
      if (wifi_.scan_throws) throw std::runtime_error(*wifi_.scan_throws);
      if (!wifi_.scan_result) {
        error = make_error(counter(), wifi_.scan_error);
        return std::nullopt;
      }
      std::vector<platform::Retained<platform::WifiNetworkObject>> found;
      for (const auto& spec : *wifi_.scan_result)
        found.push_back(std::make_unique<Network>(counter(), spec));
      return found;
    }
    bool associate(const platform::WifiNetworkObject& network,
                   const std::optional<std::string>& password,
                   platform::Retained<platform::ErrorObject>& error) override {
      std::lock_guard lock(wifi_.mutex_);
      const auto& spec = dynamic_cast<const Network&>(network).spec();
      wifi_.associations_.push_back({spec.id, spec.ssid, password});
      if (!wifi_.associate_succeeds) {
        error = make_error(counter(), wifi_.associate_error);
        return false;
      }
      return true;
    }

   private:
    FakeWifi& wifi_;
  };

  class Client final : public platform::WifiClientObject, Counted {
   public:
    Client(LiveCounter counter, FakeWifi& wifi) : Counted(std::move(counter)), wifi_(wifi) {}
    platform::Retained<platform::WifiInterfaceObject> interface() override {
      if (!wifi_.has_interface) return nullptr;
      return std::make_unique<Interface>(counter(), wifi_);
    }
    std::optional<std::string> system_failure() const override { return wifi_.system_failure; }

   private:
    FakeWifi& wifi_;
  };

  class ClientClass final : public platform::WifiClientClass {
   public:
    explicit ClientClass(FakeWifi& wifi) : wifi_(wifi) {}
    platform::Retained<platform::WifiClientObject> shared_wifi_client() override {
      if (!wifi_.has_client) return nullptr;
      return std::make_unique<Client>(wifi_.counter_, wifi_);
    }

   private:
    FakeWifi& wifi_;
  };

  LiveCounter counter_ = std::make_shared<LiveObjects>();
  ClientClass client_class_{*this};
  mutable std::mutex mutex_;
  std::vector<std::optional<std::string>> scans_;
  std::vector<bool> power_requests_;
  std::vector<Association> associations_;
};

}  // namespace qp::doubles
