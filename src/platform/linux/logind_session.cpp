/*
 * Sets a backlight's brightness by a blocking D-Bus call to logind, over a private connection
 * opened at the first call and kept. set_brightness() holds mutex_ for its whole run, gets the bus
 * from connection(), which replaces a closed one, and turns a GError into a CommandError. Calls
 * from several threads therefore run one after another.
 */
#include "platform/linux/logind_session.hpp"

#include <gio/gio.h>

#include "glib/owning_ptr.hpp"
#include "platform/linux/bus_connection.hpp"
#include "platform/linux/unanswered.hpp"

namespace qp::platform::linux_stand_in {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
// logind resolves "auto" for the caller, so no session id has to be looked up first.
constexpr const char* kOwnSession = "/org/freedesktop/login1/session/auto";
constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";

std::unexpected<CommandError> failure(const char* what, const glib::GPtr<GError>& error) {
  return std::unexpected(
      platform_error(std::string(what) + ": " + (error != nullptr ? error->message : "")));
}

}  // namespace

struct LogindSession::Connection {
  glib::GObjectPtr<GDBusConnection> bus;
};

LogindSession::LogindSession(std::string bus_address, std::chrono::milliseconds timeout)
    : bus_address_(std::move(bus_address)), timeout_(timeout) {}

// Defaulted here, where Connection is a complete type, which unique_ptr needs to delete it.
LogindSession::~LogindSession() = default;

// Call with mutex_ held. The pointer is borrowed from connection_, and a later call may replace
// that connection.
std::expected<GDBusConnection*, CommandError> LogindSession::connection() {
  if (connection_ && !g_dbus_connection_is_closed(connection_->bus.get())) {
    return connection_->bus.get();
  }
  connection_.reset();
  std::string address = bus_address_;
  if (address.empty()) {
    glib::GPtr<GError> error;
    const glib::GPtr<gchar> found(
        g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, glib::out(error)));
    if (found == nullptr) return failure("could not reach the system bus", error);
    address = found.get();
  }
  // A connection of our own, which a bus that goes away does not end the
  // program with, made within the same limit as the calls.
  auto made = connect_to_bus(address, timeout_);
  if (!made) {
    return std::unexpected(
        platform_error("could not reach the system bus: " + made.error().message));
  }
  connection_ = std::make_unique<Connection>(Connection{std::move(*made)});
  return connection_->bus.get();
}

std::expected<void, CommandError> LogindSession::set_brightness(const std::string& subsystem,
                                                                const std::string& device,
                                                                std::uint32_t value) {
  const std::lock_guard lock(mutex_);
  auto bus = connection();
  if (!bus) return std::unexpected(std::move(bus.error()));
  glib::GPtr<GError> error;
  // The call takes over the floating reference of g_variant_new, so nothing frees it here. The
  // limit counts for this call alone: a first call, which also has to connect, can spend that long
  // on each step.
  const glib::GPtr<GVariant> reply(g_dbus_connection_call_sync(
      *bus, kLogind, kOwnSession, kSessionInterface, "SetBrightness",
      g_variant_new("(ssu)", subsystem.c_str(), device.c_str(), value), nullptr,
      G_DBUS_CALL_FLAGS_NONE, static_cast<int>(timeout_.count()), nullptr, glib::out(error)));
  if (reply == nullptr && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    return std::unexpected(platform_error(did_not_answer("logind", timeout_)));
  }
  if (reply == nullptr) return failure("logind did not set the brightness", error);
  return {};
}

}  // namespace qp::platform::linux_stand_in
