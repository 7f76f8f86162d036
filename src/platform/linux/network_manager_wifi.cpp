#include "platform/linux/network_manager_wifi.hpp"

#include <algorithm>
#include <chrono>

#include "platform/linux/network_manager_bus.hpp"

namespace qp::platform::network_manager {
namespace {

constexpr std::uint32_t kDeviceTypeWifi = 2;
constexpr std::uint32_t kApFlagPrivacy = 0x1;
constexpr std::uint32_t kActiveActivated = 2;
// NetworkManager's device state reasons that mean the secret was refused.
constexpr std::uint32_t kReasonNoSecrets = 7;
constexpr std::uint32_t kReasonSupplicantDisconnect = 8;
constexpr std::uint32_t kReasonSsidNotFound = 53;

// A fresh scan takes a few seconds; NetworkManager itself gives up on a
// connection attempt well within two minutes.
constexpr std::chrono::seconds kScanTimeout{15};
constexpr std::chrono::seconds kActivationTimeout{120};

class OwnedString final : public StringObject {
 public:
  explicit OwnedString(std::string text) : text_(std::move(text)) {}
  std::string_view utf8() const override { return text_; }

 private:
  std::string text_;
};

Retained<StringObject> string_object(std::optional<std::string> text) {
  if (!text) return nullptr;
  return std::make_unique<OwnedString>(std::move(*text));
}

class BusErrorObject final : public ErrorObject {
 public:
  BusErrorObject(std::string description, std::int64_t code)
      : description_(std::move(description)), code_(code) {}
  Retained<StringObject> localized_description() const override {
    return std::make_unique<OwnedString>(description_);
  }
  std::int64_t code() const override { return code_; }

 private:
  std::string description_;
  std::int64_t code_;
};

void fail_with(Retained<ErrorObject>& error, std::string description, std::int64_t code = 0) {
  error = std::make_unique<BusErrorObject>(std::move(description), code);
}

void fail_with(Retained<ErrorObject>& error, const BusFailure& failure) {
  fail_with(error, failure.message);
}

std::string bytes_text(GVariant* bytes) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_variant_get_fixed_array(bytes, &size, 1));
  return std::string(data, size);
}

std::string object_path(const Variant& value) { return g_variant_get_string(value.get(), nullptr); }

bool is_object(const std::string& path) { return !path.empty() && path != "/"; }

// The object paths of an "(ao)" reply.
std::vector<std::string> object_paths(const Variant& reply) {
  const Variant array(g_variant_get_child_value(reply.get(), 0));
  std::vector<std::string> paths;
  paths.reserve(g_variant_n_children(array.get()));
  GVariantIter iter;
  g_variant_iter_init(&iter, array.get());
  const gchar* path = nullptr;
  while (g_variant_iter_next(&iter, "&o", &path)) paths.emplace_back(path);
  return paths;
}

std::optional<std::string> lookup_ssid(GVariant* settings) {
  Variant wireless(g_variant_lookup_value(settings, "802-11-wireless", G_VARIANT_TYPE_VARDICT));
  if (!wireless) return std::nullopt;
  Variant ssid(g_variant_lookup_value(wireless.get(), "ssid", G_VARIANT_TYPE_BYTESTRING));
  if (!ssid) return std::nullopt;
  return bytes_text(ssid.get());
}

std::expected<Variant, BusFailure> connection_settings(Exchange& bus,
                                                       const std::string& connection) {
  auto reply = bus.call(connection, kConnectionInterface, "GetSettings", nullptr,
                        G_VARIANT_TYPE("(a{sa{sv}})"), CallKind::kRead);
  if (!reply) return std::unexpected(std::move(reply.error()));
  return Variant(g_variant_get_child_value(reply->get(), 0));
}

// The saved connections and the network name each is for.
std::expected<std::vector<std::pair<std::string, std::string>>, BusFailure> saved_connections(
    Exchange& bus) {
  auto reply = bus.call(kSettingsPath, kSettingsInterface, "ListConnections", nullptr,
                        G_VARIANT_TYPE("(ao)"), CallKind::kRead);
  if (!reply) return std::unexpected(std::move(reply.error()));
  std::vector<std::pair<std::string, std::string>> saved;
  for (const std::string& path : object_paths(*reply)) {
    auto settings = connection_settings(bus, path);
    if (!settings) continue;  // removed meanwhile, or not ours to read
    if (auto ssid = lookup_ssid(settings->get()); ssid && !ssid->empty()) {
      saved.emplace_back(path, std::move(*ssid));
    }
  }
  if (bus.unanswered()) return std::unexpected(*bus.unanswered());
  return saved;
}

// The first device of type Wi-Fi, or nothing when the machine has none.
std::expected<std::optional<std::string>, BusFailure> find_wifi_device(Exchange& bus) {
  auto reply = bus.call(kManagerPath, kManagerInterface, "GetDevices", nullptr,
                        G_VARIANT_TYPE("(ao)"), CallKind::kRead);
  if (!reply) return std::unexpected(std::move(reply.error()));
  std::optional<std::string> found;
  for (const std::string& path : object_paths(*reply)) {
    auto type = bus.get(path, kDeviceInterface, "DeviceType");
    if (type && g_variant_is_of_type(type->get(), G_VARIANT_TYPE_UINT32) &&
        g_variant_get_uint32(type->get()) == kDeviceTypeWifi) {
      found = path;
      break;
    }
  }
  if (!found && bus.unanswered()) return std::unexpected(*bus.unanswered());
  return found;
}

struct AccessPointInfo {
  std::string ssid;
  bool secure = false;
  std::int64_t rssi = 0;
};

std::optional<AccessPointInfo> read_access_point(Exchange& bus, const std::string& path) {
  auto all = bus.get_all(path, kAccessPointInterface);
  if (!all) return std::nullopt;
  AccessPointInfo info;
  if (Variant ssid{g_variant_lookup_value(all->get(), "Ssid", G_VARIANT_TYPE_BYTESTRING)}) {
    info.ssid = bytes_text(ssid.get());
  }
  std::uint32_t flags = 0, wpa = 0, rsn = 0;
  std::uint8_t strength = 0;
  g_variant_lookup(all->get(), "Flags", "u", &flags);
  g_variant_lookup(all->get(), "WpaFlags", "u", &wpa);
  g_variant_lookup(all->get(), "RsnFlags", "u", &rsn);
  g_variant_lookup(all->get(), "Strength", "y", &strength);
  info.secure = (flags & kApFlagPrivacy) != 0 || wpa != 0 || rsn != 0;
  info.rssi = rssi_from_strength(strength);
  return info;
}

// A network a scan found: one access point.
class AccessPoint final : public WifiNetworkObject {
 public:
  AccessPoint(std::string path, AccessPointInfo info)
      : path_(std::move(path)), info_(std::move(info)) {}
  Retained<StringObject> ssid() const override {
    return string_object(info_.ssid.empty() ? std::nullopt : std::optional(info_.ssid));
  }
  bool supports_security(std::int64_t security) const override {
    return security == kWifiSecurityNone ? !info_.secure : info_.secure;
  }
  std::int64_t rssi_value() const override { return info_.rssi; }
  const std::string& path() const { return path_; }
  const AccessPointInfo& info() const { return info_; }

 private:
  std::string path_;
  AccessPointInfo info_;
};

std::string reason_text(std::uint32_t reason) {
  switch (reason) {
    case kReasonNoSecrets:
    case kReasonSupplicantDisconnect:
      return "the password was not accepted";
    case kReasonSsidNotFound:
      return "the network was not found";
    default:
      return "the connection failed";
  }
}

// The Wi-Fi device, as the default interface.
class Interface final : public WifiInterfaceObject {
 public:
  Interface(Bus& bus, std::string device) : bus_(bus), device_(std::move(device)) {}

  std::optional<std::string> system_failure() const override {
    if (!bus_.unanswered()) return std::nullopt;
    return bus_.unanswered()->message;
  }

  Retained<StringObject> ssid() override {
    const auto active = active_access_point();
    if (!active) return nullptr;
    if (auto info = read_access_point(bus_, *active); info && !info->ssid.empty()) {
      return string_object(info->ssid);
    }
    // A hidden network's access point broadcasts no name; the connection
    // NetworkManager joined it with holds the name.
    return string_object(joined_connection_ssid());
  }

  bool power_on() override {
    auto enabled = bus_.get(kManagerPath, kManagerInterface, "WirelessEnabled");
    return enabled && g_variant_is_of_type(enabled->get(), G_VARIANT_TYPE_BOOLEAN) &&
           g_variant_get_boolean(enabled->get());
  }

  std::int64_t rssi_value() override {
    const auto active = active_access_point();
    if (!active) return 0;
    auto info = read_access_point(bus_, *active);
    return info ? info->rssi : 0;
  }

  bool set_power(bool on, Retained<ErrorObject>& error) override {
    auto done =
        bus_.set(kManagerPath, kManagerInterface, "WirelessEnabled", g_variant_new_boolean(on));
    if (!done) fail_with(error, done.error());
    return done.has_value();
  }

  std::optional<std::vector<Retained<WifiNetworkObject>>> scan_for_networks(
      const std::optional<std::string>& name, Retained<ErrorObject>& error) override {
    request_fresh_scan(name);
    auto reply = bus_.call(device_, kWirelessInterface, "GetAllAccessPoints", nullptr,
                           G_VARIANT_TYPE("(ao)"), CallKind::kRead);
    if (!reply) {
      fail_with(error, reply.error());
      return std::nullopt;
    }
    std::vector<Retained<WifiNetworkObject>> found;
    for (const std::string& path : object_paths(*reply)) {
      // An access point that went away since the listing is left out.
      if (auto info = read_access_point(bus_, path)) {
        found.push_back(std::make_unique<AccessPoint>(path, std::move(*info)));
      }
    }
    if (bus_.unanswered()) {
      fail_with(error, *bus_.unanswered());
      return std::nullopt;
    }
    return found;
  }

  bool associate(const WifiNetworkObject& network, const std::optional<std::string>& password,
                 Retained<ErrorObject>& error) override {
    const auto* access_point = dynamic_cast<const AccessPoint*>(&network);
    if (access_point == nullptr) {
      fail_with(error, "not a network of this interface");
      return false;
    }
    const std::string& ssid = access_point->info().ssid;
    std::optional<std::string> saved;
    if (!password) {
      if (auto connections = saved_connections(bus_)) {
        for (const auto& [path, name] : *connections) {
          if (name == ssid) {
            saved = path;
            break;
          }
        }
      }
    }

    std::string active;
    std::optional<std::string> added;
    if (saved) {
      auto reply = bus_.call(
          kManagerPath, kManagerInterface, "ActivateConnection",
          g_variant_new("(ooo)", saved->c_str(), device_.c_str(), access_point->path().c_str()),
          G_VARIANT_TYPE("(o)"), CallKind::kJoin);
      if (!reply) {
        fail_with(error, reply.error());
        return false;
      }
      const gchar* path = nullptr;
      g_variant_get(reply->get(), "(&o)", &path);
      active = path;
    } else {
      auto reply = bus_.call(
          kManagerPath, kManagerInterface, "AddAndActivateConnection",
          g_variant_new("(@a{sa{sv}}oo)",
                        new_connection_settings(ssid, access_point->info().secure, password),
                        device_.c_str(), access_point->path().c_str()),
          G_VARIANT_TYPE("(oo)"), CallKind::kJoin);
      if (!reply) {
        fail_with(error, reply.error());
        return false;
      }
      const gchar* connection = nullptr;
      const gchar* path = nullptr;
      g_variant_get(reply->get(), "(&o&o)", &connection, &path);
      added = connection;
      active = path;
    }

    if (wait_until_activated(active, error)) return true;
    // A profile made for this attempt would keep a refused password for the
    // next join; it goes with the failed attempt.
    if (added)
      bus_.call(*added, kConnectionInterface, "Delete", nullptr, nullptr, CallKind::kChange);
    return false;
  }

 private:
  // The access point the device is associated with, if any.
  std::optional<std::string> active_access_point() {
    if (auto ap = bus_.get(device_, kWirelessInterface, "ActiveAccessPoint")) {
      if (auto path = object_path(*ap); is_object(path)) return path;
      return std::nullopt;
    }
    // Without that property, the active connection names its access point.
    const auto active = active_connection();
    if (!active) return std::nullopt;
    auto specific = bus_.get(*active, kActiveInterface, "SpecificObject");
    if (!specific) return std::nullopt;
    if (auto path = object_path(*specific); is_object(path)) return path;
    return std::nullopt;
  }

  std::optional<std::string> active_connection() {
    auto active = bus_.get(device_, kDeviceInterface, "ActiveConnection");
    if (!active) return std::nullopt;
    if (auto path = object_path(*active); is_object(path)) return path;
    return std::nullopt;
  }

  std::optional<std::string> joined_connection_ssid() {
    const auto active = active_connection();
    if (!active) return std::nullopt;
    auto connection = bus_.get(*active, kActiveInterface, "Connection");
    if (!connection) return std::nullopt;
    auto settings = connection_settings(bus_, object_path(*connection));
    if (!settings) return std::nullopt;
    return lookup_ssid(settings->get());
  }

  // Asks for a scan and waits until the device reports a newer one. A refused
  // request (one comes too soon after the last scan) or a scan that does not
  // finish in time leaves the networks last seen, which are recent.
  void request_fresh_scan(const std::optional<std::string>& name) {
    auto before = bus_.get(device_, kWirelessInterface, "LastScan");
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    if (name) {
      GVariantBuilder ssids;
      g_variant_builder_init(&ssids, G_VARIANT_TYPE("aay"));
      g_variant_builder_add_value(
          &ssids, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, name->data(), name->size(), 1));
      g_variant_builder_add(&options, "{sv}", "ssids", g_variant_builder_end(&ssids));
    }
    auto requested = bus_.call(device_, kWirelessInterface, "RequestScan",
                               g_variant_new("(a{sv})", &options), nullptr, CallKind::kChange);
    if (!requested || !before || !g_variant_is_of_type(before->get(), G_VARIANT_TYPE_INT64)) {
      return;  // older NetworkManager versions have no LastScan to wait on
    }
    const gint64 last = g_variant_get_int64(before->get());
    bus_.wait_for(
        device_, kWirelessInterface, "LastScan",
        [last](GVariant* value) {
          return g_variant_is_of_type(value, G_VARIANT_TYPE_INT64) &&
                 g_variant_get_int64(value) != last;
        },
        kScanTimeout);
  }

  static GVariant* new_connection_settings(const std::string& ssid, bool secure,
                                           const std::optional<std::string>& password) {
    GVariantBuilder settings;
    g_variant_builder_init(&settings, G_VARIANT_TYPE("a{sa{sv}}"));
    GVariantBuilder wireless;
    g_variant_builder_init(&wireless, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(
        &wireless, "{sv}", "ssid",
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, ssid.data(), ssid.size(), 1));
    g_variant_builder_add(&settings, "{s@a{sv}}", "802-11-wireless",
                          g_variant_builder_end(&wireless));
    if (secure && password) {
      GVariantBuilder security;
      g_variant_builder_init(&security, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&security, "{sv}", "key-mgmt", g_variant_new_string("wpa-psk"));
      g_variant_builder_add(&security, "{sv}", "psk", g_variant_new_string(password->c_str()));
      g_variant_builder_add(&settings, "{s@a{sv}}", "802-11-wireless-security",
                            g_variant_builder_end(&security));
    }
    return g_variant_builder_end(&settings);
  }

  bool wait_until_activated(const std::string& active, Retained<ErrorObject>& error) {
    auto settled = bus_.wait_for(
        active, kActiveInterface, "State",
        [](GVariant* state) {
          return !g_variant_is_of_type(state, G_VARIANT_TYPE_UINT32) ||
                 g_variant_get_uint32(state) >= kActiveActivated;
        },
        kActivationTimeout);
    if (settled && *settled &&
        g_variant_is_of_type(settled->value().get(), G_VARIANT_TYPE_UINT32) &&
        g_variant_get_uint32(settled->value().get()) == kActiveActivated) {
      return true;
    }
    if (settled && !*settled) {
      fail_with(error, "the connection timed out");
      return false;
    }
    // Deactivated, or already gone: the device tells why.
    std::uint32_t state = 0, reason = 0;
    if (auto why = bus_.get(device_, kDeviceInterface, "StateReason");
        why && g_variant_is_of_type(why->get(), G_VARIANT_TYPE("(uu)"))) {
      g_variant_get(why->get(), "(uu)", &state, &reason);
    }
    fail_with(error, reason_text(reason), reason);
    return false;
  }

  Exchange bus_;
  std::string device_;
};

class Client final : public WifiClientObject {
 public:
  explicit Client(Bus& bus) : bus_(bus), calls_(bus) {}
  Retained<WifiInterfaceObject> interface() override {
    auto device = find_wifi_device(calls_);
    if (!device || !*device) return nullptr;
    return std::make_unique<Interface>(bus_, **device);
  }
  std::optional<std::string> system_failure() const override {
    if (!calls_.unanswered()) return std::nullopt;
    return calls_.unanswered()->message;
  }

 private:
  Bus& bus_;
  Exchange calls_;
};

class ClientClass final : public WifiClientClass {
 public:
  explicit ClientClass(Bus& bus) : bus_(bus) {}
  Retained<WifiClientObject> shared_wifi_client() override {
    return std::make_unique<Client>(bus_);
  }

 private:
  Bus& bus_;
};

class Framework final : public WifiFramework {
 public:
  explicit Framework(Bus& bus) : bus_(bus), class_(bus) {}
  WifiClientClass* find_client_class() override {
    return bus_.service_present() ? &class_ : nullptr;
  }

 private:
  Bus& bus_;
  ClientClass class_;
};

class Settings final : public WifiSettingsService {
 public:
  explicit Settings(Bus& bus) : bus_(bus) {}

  std::expected<bool, std::string> power() override {
    Exchange calls(bus_);
    if (auto missing = require_device(calls)) return std::unexpected(std::move(*missing));
    auto enabled = calls.get(kManagerPath, kManagerInterface, "WirelessEnabled");
    if (!enabled) return std::unexpected(failure(enabled.error()));
    if (!g_variant_is_of_type(enabled->get(), G_VARIANT_TYPE_BOOLEAN)) {
      return std::unexpected(std::string("NetworkManager: WirelessEnabled is not a boolean"));
    }
    return g_variant_get_boolean(enabled->get()) != FALSE;
  }

  std::expected<void, std::string> set_power(bool on) override {
    Exchange calls(bus_);
    if (auto missing = require_device(calls)) return std::unexpected(std::move(*missing));
    auto done =
        calls.set(kManagerPath, kManagerInterface, "WirelessEnabled", g_variant_new_boolean(on));
    if (!done) return std::unexpected(failure(done.error()));
    return {};
  }

  std::expected<std::vector<std::string>, std::string> saved_network_names() override {
    Exchange calls(bus_);
    auto connections = saved_connections(calls);
    if (!connections) return std::unexpected(failure(connections.error()));
    std::vector<std::string> names;
    for (auto& [path, name] : *connections) names.push_back(std::move(name));
    return names;
  }

 private:
  static std::string failure(const BusFailure& failure) { return failure.message; }

  std::optional<std::string> require_device(Exchange& calls) {
    auto device = find_wifi_device(calls);
    if (!device) return failure(device.error());
    if (!*device) return std::string("no Wi-Fi device");
    return std::nullopt;
  }

  Bus& bus_;
};

}  // namespace

std::int64_t rssi_from_strength(std::uint8_t strength) {
  const int percent = std::min<int>(strength, 100);
  return -100 + (percent * 3 + 2) / 5;
}

// The ports are held through their interfaces: this type is named in the
// header, so it holds none of the file's internal types itself.
struct NetworkManagerWifi::Parts {
  explicit Parts(std::optional<std::string> address)
      : bus(std::move(address)),
        framework(std::make_unique<Framework>(bus)),
        settings(std::make_unique<Settings>(bus)) {}
  Bus bus;
  std::unique_ptr<WifiFramework> framework;
  std::unique_ptr<WifiSettingsService> settings;
};

NetworkManagerWifi::NetworkManagerWifi(std::optional<std::string> bus_address)
    : parts_(std::make_unique<Parts>(std::move(bus_address))) {}
NetworkManagerWifi::~NetworkManagerWifi() = default;

WifiFramework& NetworkManagerWifi::framework() { return *parts_->framework; }
WifiSettingsService& NetworkManagerWifi::settings() { return *parts_->settings; }

}  // namespace qp::platform::network_manager
