#include "platform/linux/logind_session.hpp"

#include <gio/gio.h>

#include "platform/linux/bus_connection.hpp"
#include "platform/linux/unanswered.hpp"

namespace qp::platform::linux_stand_in {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kOwnSession = "/org/freedesktop/login1/session/auto";
constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";

std::unexpected<CommandError> failure(const char* what, GError* error) {
  std::string message = std::string(what) + ": " + (error != nullptr ? error->message : "");
  if (error != nullptr) g_error_free(error);
  return std::unexpected(platform_error(std::move(message)));
}

}  // namespace

LogindSession::LogindSession(std::string bus_address, std::chrono::milliseconds timeout)
    : bus_address_(std::move(bus_address)), timeout_(timeout) {}

LogindSession::~LogindSession() {
  if (connection_ != nullptr) g_object_unref(connection_);
}

std::expected<GDBusConnection*, CommandError> LogindSession::connection() {
  if (connection_ != nullptr && !g_dbus_connection_is_closed(connection_)) return connection_;
  if (connection_ != nullptr) {
    g_object_unref(connection_);
    connection_ = nullptr;
  }
  std::string address = bus_address_;
  if (address.empty()) {
    GError* error = nullptr;
    gchar* found = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (found == nullptr) return failure("could not reach the system bus", error);
    address = found;
    g_free(found);
  }
  // A connection of our own, which a bus that goes away does not end the
  // program with, made within the same limit as the calls.
  auto made = connect_to_bus(address, timeout_);
  if (!made) {
    return std::unexpected(
        platform_error("could not reach the system bus: " + made.error().message));
  }
  connection_ = *made;
  return connection_;
}

std::expected<void, CommandError> LogindSession::set_brightness(const std::string& subsystem,
                                                                const std::string& device,
                                                                std::uint32_t value) {
  const std::lock_guard lock(mutex_);
  auto bus = connection();
  if (!bus) return std::unexpected(std::move(bus.error()));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      *bus, kLogind, kOwnSession, kSessionInterface, "SetBrightness",
      g_variant_new("(ssu)", subsystem.c_str(), device.c_str(), value), nullptr,
      G_DBUS_CALL_FLAGS_NONE, static_cast<int>(timeout_.count()), nullptr, &error);
  if (reply == nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    g_error_free(error);
    return std::unexpected(platform_error(did_not_answer("logind", timeout_)));
  }
  if (reply == nullptr) return failure("logind did not set the brightness", error);
  g_variant_unref(reply);
  return {};
}

}  // namespace qp::platform::linux_stand_in
