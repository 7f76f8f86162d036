// A private GDBus connection to the bus NetworkManager lives on, with the few
// calls the Wi-Fi stand-in makes: method calls, property reads and writes, and
// waiting for a property to reach a value. Every call has a time limit of its
// kind, so a NetworkManager that has stopped answering holds no thread long.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "glib/owning_ptr.hpp"
#include "platform/linux/network_manager_limits.hpp"
#include "platform/linux/network_manager_values.hpp"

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

class Bus {
 public:
  // `address` names the bus; nothing means the system bus (which honours
  // DBUS_SYSTEM_BUS_ADDRESS). The connection is made at first use, within
  // the limit of a read, and made again after it closes.
  explicit Bus(std::optional<std::string> address, AnswerLimits limits = {});
  ~Bus();
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  // Whether NetworkManager holds its name on the bus.
  bool service_present();

  // A method of NetworkManager's; `parameters` may be floating (it is sunk).
  // A reply of another type than `reply_type` (when given) is malformed.
  std::expected<Variant, BusFailure> call(const std::string& path, const char* interface,
                                          const char* method, GVariant* parameters,
                                          const GVariantType* reply_type, CallKind kind);

  // The value of one property (unboxed); reads and writes are of their kinds.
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
  using Connection = glib::GObjectPtr<GDBusConnection>;
  std::expected<Connection, BusFailure> connection();

  std::optional<std::string> address_;
  AnswerLimits limits_;
  std::mutex mutex_;
  Connection connection_;
};

// The calls one command makes through its objects: once NetworkManager has
// let one of them pass unanswered, the later ones fail at once with that
// failure instead of each waiting out its own limit. It also keeps the first
// answer of the wrong type, so that readings that fall back to "nothing"
// can tell a broken answer from an absent value. Used by one thread.
class Exchange {
 public:
  explicit Exchange(Bus& bus) : bus_(bus) {}

  std::expected<Variant, BusFailure> call(const std::string& path, const char* interface,
                                          const char* method, GVariant* parameters,
                                          const GVariantType* reply_type, CallKind kind);
  std::expected<Variant, BusFailure> get(const std::string& path, const char* interface,
                                         const char* property);
  std::expected<Variant, BusFailure> get_all(const std::string& path, const char* interface);
  std::expected<void, BusFailure> set(const std::string& path, const char* interface,
                                      const char* property, GVariant* value);
  std::expected<std::optional<Variant>, BusFailure> wait_for(
      const std::string& path, const char* interface, const char* property,
      const std::function<bool(GVariant*)>& done, std::chrono::milliseconds timeout);

  // The property read as the type NetworkManager's interface gives it.
  template <class T>
  std::expected<T, BusFailure> get_as(const std::string& path, const char* interface,
                                      const char* property) {
    auto value = get(path, interface, property);
    if (!value) return std::unexpected(std::move(value.error()));
    return noted(read_as<T>(value->get(), property));
  }

  // Keeps a failure that makes this exchange's readings untrustworthy (no
  // answer, or an answer of the wrong type); answers `result` unchanged.
  template <class Result>
  Result noted(Result result) {
    if (result) return result;
    const BusFailure& failure = result.error();
    if (failure.unanswered && !unanswered_) unanswered_ = failure;
    if ((failure.unanswered || failure.malformed) && !failure_) failure_ = failure;
    return result;
  }

  // The first call NetworkManager did not answer, or the first answer of the
  // wrong type, if any.
  const std::optional<BusFailure>& failure() const { return failure_; }

 private:
  // Fails with the earlier silence, if there was one; floating `parameters`
  // are sunk and dropped then.
  std::optional<BusFailure> silenced(GVariant* parameters) const;

  Bus& bus_;
  std::optional<BusFailure> unanswered_;
  std::optional<BusFailure> failure_;
};

}  // namespace qp::platform::network_manager
