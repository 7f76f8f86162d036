/*
 * Turns the Wi-Fi calls of the platform ports into D-Bus calls to NetworkManager. Framework leads
 * through ClientClass and Client to Interface, which reads, scans and joins with one device;
 * Settings answers single requests on its own. They share the one Bus held by
 * NetworkManagerWifi::Parts, while Client, Interface and each Settings request call through an
 * Exchange of their own. That Exchange remembers silence and answers of the wrong type, so code
 * that takes an ordinary failed read for an absent value must still look at failure() before it
 * reports a short or empty result.
 */
#include "platform/linux/network_manager_wifi.hpp"

#include <algorithm>
#include <chrono>

#include "platform/linux/network_manager_bus.hpp"

namespace qp::platform::network_manager {
namespace {

constexpr std::uint32_t kDeviceTypeWifi = 2;
constexpr const char* kSecuritySetting = "802-11-wireless-security";
// Set when an access point asks for encryption of some kind, even if it announces neither WPA nor
// RSN.
constexpr std::uint32_t kApFlagPrivacy = 0x1;
// An active connection's states are ordered: lower ones are unknown or still activating, higher
// ones are deactivating or deactivated. wait_until_activated relies on that order.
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
  // The view points into this object and is valid only while it lives.
  std::string_view utf8() const override { return text_; }

 private:
  std::string text_;
};

// Only an absent text gives a null object; an empty string gives an object with an empty text.
// Callers that want "no name" for an empty one must turn it into nothing first, as
// AccessPoint::ssid does.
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

// Replaces whatever `error` held. Code 0 stands for a failure without a device state reason, such
// as a refused call or a timeout.
void fail_with(Retained<ErrorObject>& error, std::string description, std::int64_t code = 0) {
  error = std::make_unique<BusErrorObject>(std::move(description), code);
}

void fail_with(Retained<ErrorObject>& error, const BusFailure& failure) {
  fail_with(error, failure.message);
}

// "/" stands for no object.
std::optional<std::string> object(ObjectPath path) {
  // An unset object property arrives as "/", because D-Bus has no null path. Passing it on would
  // lead to calls on an object that is not there.
  if (path.path.empty() || path.path == "/") return std::nullopt;
  return std::move(path.path);
}

// The object paths of an "(ao)" reply, whose type the call checked.
ObjectPaths paths_in(const Variant& reply) {
  // The reply is a tuple, so its child 0 is the array itself.
  const Variant array(g_variant_get_child_value(reply.get(), 0));
  return WireType<ObjectPaths>::from(array.get());
}

// A setting of a profile's `settings` (a{sa{sv}}) given the entries of
// `entries` (a{sv}) in place of its own of the same keys; the setting is
// added when the profile has none.
Variant with_entries(GVariant* settings, const char* name, GVariant* entries) {
  // The new entries go in first and the setting's own follow unless their key was replaced, so no
  // key appears twice. With entries {psk: new} and a setting {key-mgmt: wpa-psk, psk: old}, the
  // result is {psk: new, key-mgmt: wpa-psk}. A null setting gives just the entries.
  const auto merged = [entries](GVariant* setting) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    GVariantIter iter;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    g_variant_iter_init(&iter, entries);
    // g_variant_iter_loop frees `value` at each new round and at the end, and "&s" only borrows
    // the key. Leaving the loop early would leave `value` for this code to release.
    while (g_variant_iter_loop(&iter, "{&sv}", &key, &value)) {
      g_variant_builder_add(&builder, "{sv}", key, value);
    }
    if (setting != nullptr) {
      g_variant_iter_init(&iter, setting);
      while (g_variant_iter_loop(&iter, "{&sv}", &key, &value)) {
        const Variant replaced(g_variant_lookup_value(entries, key, nullptr));
        if (!replaced) g_variant_builder_add(&builder, "{sv}", key, value);
      }
    }
    return g_variant_builder_end(&builder);
  };
  GVariantBuilder all;
  g_variant_builder_init(&all, G_VARIANT_TYPE("a{sa{sv}}"));
  bool found = false;
  GVariantIter iter;
  const gchar* setting_name = nullptr;
  GVariant* setting = nullptr;
  g_variant_iter_init(&iter, settings);
  // Settings of other names are copied as they are. NetworkManager's Update replaces the whole
  // profile, so one left out here would be lost from it.
  while (g_variant_iter_loop(&iter, "{&s@a{sv}}", &setting_name, &setting)) {
    const bool named = std::string_view(setting_name) == name;
    found = found || named;
    g_variant_builder_add(&all, "{s@a{sv}}", setting_name, named ? merged(setting) : setting);
  }
  if (!found) g_variant_builder_add(&all, "{s@a{sv}}", name, merged(nullptr));
  // The builder's result is floating; sinking it makes the returned Variant its owner.
  return glib::sink_variant(g_variant_builder_end(&all));
}

// The network name a profile's settings are for, if any.
std::expected<std::optional<std::string>, BusFailure> lookup_ssid(GVariant* settings) {
  // A profile without a wireless setting, such as a wired one, or without an ssid gives nothing
  // and is no failure. Only an entry of the wrong type fails.
  auto wireless = lookup_as<Variant>(settings, "802-11-wireless");
  if (!wireless) return std::unexpected(std::move(wireless.error()));
  if (!*wireless) return std::nullopt;
  auto ssid = lookup_as<ByteString>((*wireless)->get(), "ssid");
  if (!ssid) return std::unexpected(std::move(ssid.error()));
  if (!*ssid) return std::nullopt;
  return std::move((*ssid)->bytes);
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
  for (auto& [path] : paths_in(*reply)) {
    auto settings = connection_settings(bus, path);
    // When the cause is silence, the calls for the remaining profiles fail at once too, and the
    // check after the loop turns that into a failure.
    if (!settings) continue;  // removed meanwhile, or not ours to read
    auto ssid = bus.noted(lookup_ssid(settings->get()));
    if (!ssid) return std::unexpected(std::move(ssid.error()));
    // Two profiles for the same network both stay in the list, in NetworkManager's order. Profiles
    // with an empty name are dropped, so a hidden access point never matches one.
    if (*ssid && !(*ssid)->empty()) saved.emplace_back(std::move(path), std::move(**ssid));
  }
  // Without this check, profiles skipped for a silent or malformed answer would look like profiles
  // that do not exist.
  if (bus.failure()) return std::unexpected(*bus.failure());
  return saved;
}

// The first device of type Wi-Fi, or nothing when the machine has none.
std::expected<std::optional<std::string>, BusFailure> find_wifi_device(Exchange& bus) {
  auto reply = bus.call(kManagerPath, kManagerInterface, "GetDevices", nullptr,
                        G_VARIANT_TYPE("(ao)"), CallKind::kRead);
  if (!reply) return std::unexpected(std::move(reply.error()));
  for (auto& [path] : paths_in(*reply)) {
    auto type = bus.get_as<std::uint32_t>(path, kDeviceInterface, "DeviceType");
    if (!type) {
      // Silence or a wrong type ends the search, since going on could end in "no Wi-Fi device"
      // when the truth is that nobody could tell.
      if (type.error().unanswered || type.error().malformed) {
        return std::unexpected(std::move(type.error()));
      }
      continue;  // a device that went away since the listing
    }
    if (*type == kDeviceTypeWifi) return std::move(path);
  }
  return std::nullopt;
}

struct AccessPointInfo {
  std::string ssid;
  bool secure = false;
  std::int64_t rssi = 0;
};

// An access point's properties; one NetworkManager leaves out reads as zero.
std::expected<AccessPointInfo, BusFailure> access_point_info(GVariant* properties) {
  ByteString ssid;
  std::uint32_t flags = 0, wpa = 0, rsn = 0;
  std::uint8_t strength = 0;
  // All five lookups run before any is checked, and the first failure in this order is the one
  // reported. Entries that are absent leave the zeros set above.
  const std::expected<void, BusFailure> reads[] = {
      lookup_into(properties, "Ssid", ssid),         lookup_into(properties, "Flags", flags),
      lookup_into(properties, "WpaFlags", wpa),      lookup_into(properties, "RsnFlags", rsn),
      lookup_into(properties, "Strength", strength),
  };
  for (const auto& read : reads) {
    if (!read) return std::unexpected(read.error());
  }
  // Any one sign of protection makes the network secure: the privacy flag alone, or any WPA or RSN
  // bit. A missing strength counts as 0 and so gives -100.
  return AccessPointInfo{
      .ssid = std::move(ssid.bytes),
      .secure = (flags & kApFlagPrivacy) != 0 || wpa != 0 || rsn != 0,
      .rssi = rssi_from_strength(strength),
  };
}

std::expected<AccessPointInfo, BusFailure> read_access_point(Exchange& bus,
                                                             const std::string& path) {
  auto all = bus.get_all(path, kAccessPointInterface);
  if (!all) return std::unexpected(std::move(all.error()));
  // get_all only vouches for the dictionary; a wrong type inside it shows up here, so it is noted
  // by hand for failure() to report later.
  return bus.noted(access_point_info(all->get()));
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
    // Only open and protected are told apart: a protected network answers true for every kind of
    // security except none, and an open one only for none.
    return security == kWifiSecurityNone ? !info_.secure : info_.secure;
  }
  std::int64_t rssi_value() const override { return info_.rssi; }
  // The D-Bus path is what associate hands to NetworkManager, so the join aims at this access
  // point and not merely at its name.
  const std::string& path() const { return path_; }
  const AccessPointInfo& info() const { return info_; }

 private:
  std::string path_;
  AccessPointInfo info_;
};

// Turns a device state reason into the words shown for a failed join; reasons not listed, and 0,
// get the general text.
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

  // The getters below answer null, false or 0 for an absent value and for a failed read alike;
  // this tells the two apart.
  std::optional<std::string> system_failure() const override {
    if (!bus_.failure()) return std::nullopt;
    return bus_.failure()->message;
  }
  // An access point with an empty Ssid is a hidden network.
  bool withholds_names() const override { return false; }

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
    auto enabled = bus_.get_as<bool>(kManagerPath, kManagerInterface, "WirelessEnabled");
    // False also when the read fails, so "off" is certain only while system_failure() has nothing
    // to say.
    return enabled && *enabled;
  }

  std::int64_t rssi_value() override {
    const auto active = active_access_point();
    // 0 stands for no reading. It cannot be mistaken for a signal, since rssi_from_strength stays
    // between -100 and -40.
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
    // The scan's outcome is not returned: if it was refused or ran out of time, the list below is
    // still useful. Silence or a malformed LastScan is kept by the exchange and fails the call at
    // the check after the loop.
    request_fresh_scan(name);
    auto reply = bus_.call(device_, kWirelessInterface, "GetAllAccessPoints", nullptr,
                           G_VARIANT_TYPE("(ao)"), CallKind::kRead);
    if (!reply) {
      fail_with(error, reply.error());
      return std::nullopt;
    }
    std::vector<Retained<WifiNetworkObject>> found;
    for (auto& [path] : paths_in(*reply)) {
      // An access point that went away since the listing is left out.
      if (auto info = read_access_point(bus_, path)) {
        found.push_back(std::make_unique<AccessPoint>(std::move(path), std::move(*info)));
      }
    }
    // Access points skipped because NetworkManager fell silent or answered wrongly would otherwise
    // make a shorter list that looks complete.
    if (bus_.failure()) {
      fail_with(error, *bus_.failure());
      return std::nullopt;
    }
    return found;
  }

  bool associate(const WifiNetworkObject& network, const std::optional<std::string>& password,
                 Retained<ErrorObject>& error) override {
    // Joining needs the access point's path, which only this file's own network type carries.
    const auto* access_point = dynamic_cast<const AccessPoint*>(&network);
    if (access_point == nullptr) {
      fail_with(error, "not a network of this interface");
      return false;
    }
    const std::string& ssid = access_point->info().ssid;
    std::optional<std::string> saved;
    if (auto connections = saved_connections(bus_)) {
      for (const auto& [path, name] : *connections) {
        // The first profile with this name wins when several are saved for the network.
        if (name == ssid) {
          saved = path;
          break;
        }
      }
    }

    std::string active;
    std::optional<std::string> added;
    // A saved profile given a new password: what puts its old one back.
    std::optional<Variant> previous;
    if (saved) {
      // Without a password, or for an open network, the saved profile is activated untouched, with
      // the secret it already holds.
      if (password && access_point->info().secure) {
        auto replaced = replace_secret(*saved, *password);
        if (!replaced) {
          fail_with(error, replaced.error());
          return false;
        }
        previous = std::move(*replaced);
      }
      // The three paths are the profile, the device and the access point to join, in the order
      // NetworkManager takes them.
      auto reply = bus_.call(
          kManagerPath, kManagerInterface, "ActivateConnection",
          g_variant_new("(ooo)", saved->c_str(), device_.c_str(), access_point->path().c_str()),
          G_VARIANT_TYPE("(o)"), CallKind::kJoin);
      if (reply) {
        const gchar* path = nullptr;
        // "&o" borrows from the reply, which ends with this block, so the path is copied into
        // `active` at once.
        g_variant_get(reply->get(), "(&o)", &path);
        active = path;
      } else {
        // There is no return here: `active` stays empty, so the wait is skipped and the steps at
        // the end can still put the old password back.
        fail_with(error, reply.error());
      }
    } else {
      // Creates the profile and starts the join in one request. The reply names both the new
      // profile, kept in `added` so that it can be deleted, and the active connection to wait for.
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

    // Only a connection that reached the activated state counts as joined; an accepted request
    // merely means that the attempt began.
    if (!active.empty() && wait_until_activated(active, error)) return true;
    // A refused password is not kept for the next join: a profile made for
    // this attempt goes with it, and a saved one gets its old secret back.
    if (added) {
      // The result is dropped on purpose, here and for the Update below, so that `error` goes on
      // saying why the join failed.
      bus_.call(*added, kConnectionInterface, "Delete", nullptr, nullptr, CallKind::kChange);
    }
    if (saved && previous && *previous) {
      bus_.call(*saved, kConnectionInterface, "Update",
                g_variant_new("(@a{sa{sv}})", previous->release()), nullptr, CallKind::kChange);
    }
    return false;
  }

 private:
  // Gives the saved profile `connection` the password `password`. Answers the
  // settings that put back what it held, or nothing when NetworkManager would
  // not tell its old secret (a profile then keeps the new one).
  std::expected<std::optional<Variant>, BusFailure> replace_secret(const std::string& connection,
                                                                   const std::string& password) {
    auto settings = connection_settings(bus_, connection);
    if (!settings) return std::unexpected(std::move(settings.error()));
    auto security = bus_.noted(lookup_as<Variant>(settings->get(), kSecuritySetting));
    if (!security) return std::unexpected(std::move(security.error()));
    // A profile without a security setting counts as one without key-mgmt: the default-made
    // expected holds an empty optional, which is a success.
    auto key_management = *security
                              ? bus_.noted(lookup_as<std::string>((*security)->get(), "key-mgmt"))
                              : std::expected<std::optional<std::string>, BusFailure>();
    if (!key_management) return std::unexpected(std::move(key_management.error()));

    GVariantBuilder secret;
    g_variant_builder_init(&secret, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&secret, "{sv}", "psk", g_variant_new_string(password.c_str()));
    // A profile that names its key management keeps it, so one set to "sae" stays that way;
    // "wpa-psk" only fills the gap.
    if (!*key_management) {
      g_variant_builder_add(&secret, "{sv}", "key-mgmt", g_variant_new_string("wpa-psk"));
    }
    const Variant entries = glib::sink_variant(g_variant_builder_end(&secret));
    Variant updated = with_entries(settings->get(), kSecuritySetting, entries.get());

    // The settings leave the secrets out; they are asked for on their own.
    std::optional<Variant> previous;
    // This must come before the Update below, which overwrites the old password. If NetworkManager
    // refuses to tell it, `previous` stays empty and the change goes ahead; if it does not answer,
    // the exchange makes the Update fail at once.
    if (auto old = bus_.call(connection, kConnectionInterface, "GetSecrets",
                             g_variant_new("(s)", kSecuritySetting), G_VARIANT_TYPE("(a{sa{sv}})"),
                             CallKind::kRead)) {
      const Variant secrets(g_variant_get_child_value(old->get(), 0));
      auto old_entries = bus_.noted(lookup_as<Variant>(secrets.get(), kSecuritySetting));
      // The profile has not been changed yet, so leaving here needs nothing put back.
      if (!old_entries) return std::unexpected(std::move(old_entries.error()));
      // With an old secret, it is merged back into the settings as they were read; with none on
      // record, those settings alone are the state to return to.
      previous = *old_entries
                     ? with_entries(settings->get(), kSecuritySetting, (*old_entries)->get())
                     : Variant(g_variant_ref(settings->get()));
    }

    auto done =
        bus_.call(connection, kConnectionInterface, "Update",
                  g_variant_new("(@a{sa{sv}})", updated.release()), nullptr, CallKind::kChange);
    if (!done) return std::unexpected(std::move(done.error()));
    return previous;
  }

  // The access point the device is associated with, if any.
  std::optional<std::string> active_access_point() {
    auto ap = bus_.get_as<ObjectPath>(device_, kWirelessInterface, "ActiveAccessPoint");
    if (ap) return object(std::move(*ap));
    // Only an ordinary refusal, such as a missing property, moves on to the second way. After
    // silence or a wrong type, another reading would not be worth more.
    if (ap.error().unanswered || ap.error().malformed) return std::nullopt;
    // Without that property, the active connection names its access point.
    const auto active = active_connection();
    if (!active) return std::nullopt;
    auto specific = bus_.get_as<ObjectPath>(*active, kActiveInterface, "SpecificObject");
    if (!specific) return std::nullopt;
    return object(std::move(*specific));
  }

  // The path of the device's active connection, or nothing when it is idle or the read fails. It
  // is the way in for both fallbacks: the access point and the name of a hidden network.
  std::optional<std::string> active_connection() {
    auto active = bus_.get_as<ObjectPath>(device_, kDeviceInterface, "ActiveConnection");
    if (!active) return std::nullopt;
    return object(std::move(*active));
  }

  std::optional<std::string> joined_connection_ssid() {
    const auto active = active_connection();
    if (!active) return std::nullopt;
    auto connection = bus_.get_as<ObjectPath>(*active, kActiveInterface, "Connection");
    if (!connection) return std::nullopt;
    auto settings = connection_settings(bus_, connection->path);
    if (!settings) return std::nullopt;
    // A wrong type is noted first and then answered as no name, so the caller sees null while
    // system_failure() knows the reason.
    return bus_.noted(lookup_ssid(settings->get())).value_or(std::nullopt);
  }

  // Asks for a scan and waits until the device reports a newer one. A refused
  // request (one comes too soon after the last scan) or a scan that does not
  // finish in time leaves the networks last seen, which are recent.
  void request_fresh_scan(const std::optional<std::string>& name) {
    // Read before the request: if it were read after, a quick scan could already have moved
    // LastScan, and the wait would look for a change that had already happened.
    auto before = bus_.get_as<std::int64_t>(device_, kWirelessInterface, "LastScan");
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    if (name) {
      GVariantBuilder ssids;
      g_variant_builder_init(&ssids, G_VARIANT_TYPE("aay"));
      // A network name is raw bytes on D-Bus, so it goes in as a byte array with its length, not
      // as a string. Naming it lets the scan find a hidden network.
      g_variant_builder_add_value(
          &ssids, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, name->data(), name->size(), 1));
      g_variant_builder_add(&options, "{sv}", "ssids", g_variant_builder_end(&ssids));
    }
    auto requested = bus_.call(device_, kWirelessInterface, "RequestScan",
                               g_variant_new("(a{sv})", &options), nullptr, CallKind::kChange);
    // Older NetworkManager versions have no LastScan to wait on; one of the
    // wrong type is kept by the exchange and fails the scan.
    if (!requested || !before) return;
    const std::int64_t last = *before;
    auto after = bus_.wait_for(
        device_, kWirelessInterface, "LastScan",
        [last](GVariant* value) {
          // A value of the wrong type ends the wait at once instead of using up the 15 seconds,
          // and the order of the tests keeps g_variant_get_int64 from being called on it. The read
          // after the wait then records the mismatch.
          return !g_variant_is_of_type(value, G_VARIANT_TYPE_INT64) ||
                 g_variant_get_int64(value) != last;
        },
        kScanTimeout);
    // An empty result means that the time ran out, which is not a failure here.
    if (after && *after) bus_.noted(read_as<std::int64_t>((*after)->get(), "LastScan"));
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
    // For an open network, or without a password, the security setting is left out. NetworkManager
    // completes a partial profile from the device and access point given with it.
    if (secure && password) {
      GVariantBuilder security;
      g_variant_builder_init(&security, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&security, "{sv}", "key-mgmt", g_variant_new_string("wpa-psk"));
      g_variant_builder_add(&security, "{sv}", "psk", g_variant_new_string(password->c_str()));
      g_variant_builder_add(&settings, "{s@a{sv}}", "802-11-wireless-security",
                            g_variant_builder_end(&security));
    }
    // The result is floating; the g_variant_new call it is passed to takes it over.
    return g_variant_builder_end(&settings);
  }

  bool wait_until_activated(const std::string& active, Retained<ErrorObject>& error) {
    // The wait ends at 2 or above, so 0 and 1 keep waiting while 3 and 4 end it as well as success
    // does. A wrong type ends it too, for the check below to report.
    auto settled = bus_.wait_for(
        active, kActiveInterface, "State",
        [](GVariant* state) {
          return !g_variant_is_of_type(state, G_VARIANT_TYPE_UINT32) ||
                 g_variant_get_uint32(state) >= kActiveActivated;
        },
        kActivationTimeout);
    // A value that holds nothing is the timeout. A failed read is a different case and goes on to
    // the device's reason, since the active connection's object disappears once it is torn down.
    if (settled && !*settled) {
      fail_with(error, "the connection timed out");
      return false;
    }
    if (settled) {
      auto state = bus_.noted(read_as<std::uint32_t>((*settled)->get(), "State"));
      if (!state) {
        fail_with(error, state.error());
        return false;
      }
      if (*state == kActiveActivated) return true;
    }
    // Deactivated, or already gone: the device tells why.
    auto why = bus_.get_as<StateAndReason>(device_, kDeviceInterface, "StateReason");
    if (!why && why.error().malformed) {
      fail_with(error, why.error());
      return false;
    }
    // If the reason cannot be read, 0 gives the general text. Otherwise the number is also the
    // error's code: 7 yields "the password was not accepted" with code 7.
    const std::uint32_t reason = why ? why->reason : 0;
    fail_with(error, reason_text(reason), reason);
    return false;
  }

  // Lives as long as this interface, so once NetworkManager has been silent, each later call
  // through the same interface fails at once. A new Interface starts with a clean one.
  Exchange bus_;
  std::string device_;
};

class Client final : public WifiClientObject {
 public:
  explicit Client(Bus& bus) : bus_(bus), calls_(bus) {}
  Retained<WifiInterfaceObject> interface() override {
    auto device = find_wifi_device(calls_);
    // Null covers both a machine without a Wi-Fi device and a failed search; system_failure() has
    // a message only for silence or a malformed answer.
    if (!device || !*device) return nullptr;
    // The interface gets the Bus and not this client's Exchange, so the failures of each are kept
    // apart.
    return std::make_unique<Interface>(bus_, **device);
  }
  std::optional<std::string> system_failure() const override {
    if (!calls_.failure()) return std::nullopt;
    return calls_.failure()->message;
  }

 private:
  Bus& bus_;
  Exchange calls_;
};

class ClientClass final : public WifiClientClass {
 public:
  explicit ClientClass(Bus& bus) : bus_(bus) {}
  Retained<WifiClientObject> shared_wifi_client() override {
    // A new client each time, despite the name, so a silence remembered by an earlier one does not
    // carry over.
    return std::make_unique<Client>(bus_);
  }

 private:
  Bus& bus_;
};

class Framework final : public WifiFramework {
 public:
  explicit Framework(Bus& bus) : bus_(bus), class_(bus) {}
  WifiClientClass* find_client_class() override {
    // Asked anew at each call, so NetworkManager may start or stop while the program runs. The
    // pointer belongs to this object.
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
    // One Exchange for each request: if the device search goes unanswered, the request ends there,
    // and the next one tries afresh.
    Exchange calls(bus_);
    if (auto missing = require_device(calls)) return std::unexpected(std::move(*missing));
    auto enabled = calls.get_as<bool>(kManagerPath, kManagerInterface, "WirelessEnabled");
    if (!enabled) return std::unexpected(failure(enabled.error()));
    return *enabled;
  }

  std::expected<void, std::string> set_power(bool on) override {
    Exchange calls(bus_);
    // WirelessEnabled belongs to the manager, not to a device, so the device is checked first to
    // refuse the change on a machine without Wi-Fi.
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
    // A network saved in two profiles is listed twice.
    for (auto& [path, name] : *connections) names.push_back(std::move(name));
    return names;
  }

 private:
  static std::string failure(const BusFailure& failure) { return failure.message; }

  // Answers the message to fail with, or nothing when there is a device and the request may go on.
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
  // Clamped first, so a strength above 100 counts as 100 and the result never exceeds -40.
  const int percent = std::min<int>(strength, 100);
  // Maps 0 to 100 percent onto -100 to -40, three fifths of a step for each percent; the 2 rounds
  // to the nearest whole number. 50 gives 152 / 5 = 30 and so -70, and 1 gives 5 / 5 = 1 and so
  // -99.
  return -100 + (percent * 3 + 2) / 5;
}

// The ports are held through their interfaces: this type is named in the
// header, so it holds none of the file's internal types itself.
struct NetworkManagerWifi::Parts {
  Parts(std::optional<std::string> address, AnswerLimits limits)
      : bus(std::move(address), limits),
        framework(std::make_unique<Framework>(bus)),
        settings(std::make_unique<Settings>(bus)) {}
  // Declared first, so it is built before the two ports that keep references to it and destroyed
  // after them.
  Bus bus;
  std::unique_ptr<WifiFramework> framework;
  std::unique_ptr<WifiSettingsService> settings;
};

NetworkManagerWifi::NetworkManagerWifi(std::optional<std::string> bus_address, AnswerLimits limits)
    : parts_(std::make_unique<Parts>(std::move(bus_address), limits)) {}
// Defined here because destroying the unique_ptr needs the complete Parts, which the header only
// names.
NetworkManagerWifi::~NetworkManagerWifi() = default;

WifiFramework& NetworkManagerWifi::framework() { return *parts_->framework; }
WifiSettingsService& NetworkManagerWifi::settings() { return *parts_->settings; }

}  // namespace qp::platform::network_manager
