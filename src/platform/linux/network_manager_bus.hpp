// A private GDBus connection to the bus NetworkManager lives on, with the few
// calls the Wi-Fi stand-in makes: method calls, property reads and writes, and
// waiting for a property to reach a value.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qp::platform::network_manager {

inline constexpr const char* kService = "org.freedesktop.NetworkManager";
inline constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
inline constexpr const char* kSettingsPath = "/org/freedesktop/NetworkManager/Settings";
inline constexpr const char* kManagerInterface = "org.freedesktop.NetworkManager";
inline constexpr const char* kSettingsInterface = "org.freedesktop.NetworkManager.Settings";
inline constexpr const char* kConnectionInterface =
    "org.freedesktop.NetworkManager.Settings.Connection";
inline constexpr const char* kDeviceInterface = "org.freedesktop.NetworkManager.Device";
inline constexpr const char* kWirelessInterface = "org.freedesktop.NetworkManager.Device.Wireless";
inline constexpr const char* kAccessPointInterface = "org.freedesktop.NetworkManager.AccessPoint";
inline constexpr const char* kActiveInterface = "org.freedesktop.NetworkManager.Connection.Active";

struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// What a failed call says, without GDBus's remote-error prefix.
using BusFailure = std::string;

class Bus {
 public:
  // `address` names the bus; nothing means the system bus (which honours
  // DBUS_SYSTEM_BUS_ADDRESS). The connection is made at first use and made
  // again after it closes.
  explicit Bus(std::optional<std::string> address);
  ~Bus();
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  // Whether NetworkManager holds its name on the bus.
  bool service_present();

  // A method of NetworkManager's; `parameters` may be floating (it is sunk).
  std::expected<Variant, BusFailure> call(const std::string& path, const char* interface,
                                          const char* method, GVariant* parameters,
                                          const GVariantType* reply_type);

  // The value of one property (unboxed).
  std::expected<Variant, BusFailure> get(const std::string& path, const char* interface,
                                         const char* property);
  // All properties of one interface, as a{sv}.
  std::expected<Variant, BusFailure> get_all(const std::string& path, const char* interface);
  std::expected<void, BusFailure> set(const std::string& path, const char* interface,
                                      const char* property, GVariant* value);

  // Reads the property, then again at each change of the object's properties,
  // until `done` holds for it or `timeout` has passed. Answers the last value
  // read, or nothing on a timeout; a failing read ends the wait with it.
  std::expected<std::optional<Variant>, BusFailure> wait_for(
      const std::string& path, const char* interface, const char* property,
      const std::function<bool(GVariant*)>& done, std::chrono::milliseconds timeout);

 private:
  struct ConnectionUnref {
    void operator()(GDBusConnection* connection) const { g_object_unref(connection); }
  };
  using Connection = std::unique_ptr<GDBusConnection, ConnectionUnref>;
  std::expected<Connection, BusFailure> connection();

  std::optional<std::string> address_;
  std::mutex mutex_;
  Connection connection_;
};

}  // namespace qp::platform::network_manager
