/*
 * Makes blocking D-Bus calls to the NetworkManager service and turns what goes wrong into
 * BusFailure values, with timeouts marked apart. Bus owns one private connection, opened on demand
 * by connection(); get(), get_all() and set() go through call() to the standard Properties
 * interface, and wait_for() combines get() with change signals. Exchange puts a check before the
 * same operations: once unanswered_ holds a failure, it returns that without touching the bus, so
 * a series of calls does not sit through one time limit after another.
 */
#include "platform/linux/network_manager_bus.hpp"

#include "platform/linux/bus_connection.hpp"
#include "platform/linux/unanswered.hpp"

namespace qp::platform::network_manager {
namespace {

constexpr const char* kServiceName = "NetworkManager";

BusFailure take_failure(glib::GPtr<GError> error, std::chrono::milliseconds limit) {
  if (error == nullptr) return {std::string(kServiceName) + ": unknown failure"};
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    return {linux_stand_in::did_not_answer(kServiceName, limit), true};
  }
  // Rewrites the message in place, so it comes before the text is read:
  // "GDBus.Error:org.example.Failed: no such device" ends up as "NetworkManager: no such device".
  g_dbus_error_strip_remote_error(error.get());
  return {std::string(kServiceName) + ": " +
          (error->message != nullptr ? error->message : "unknown failure")};
}

int in_ms(std::chrono::milliseconds limit) { return static_cast<int>(limit.count()); }

}  // namespace

std::chrono::milliseconds AnswerLimits::of(CallKind kind) const {
  switch (kind) {
    case CallKind::kRead:
      return read;
    case CallKind::kChange:
      return change;
    case CallKind::kJoin:
      break;
  }
  return join;
}

Bus::Bus(std::optional<std::string> address, AnswerLimits limits)
    : address_(std::move(address)), limits_(limits) {}

Bus::~Bus() {
  // Closing acts on the connection itself, not just on this reference, so copies still held by
  // callers are closed with it.
  if (connection_) g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
}

// mutex_ guards only the finding or making of the connection. The caller gets a reference of its
// own, so calls run outside the lock and side by side, and a connection replaced meanwhile by
// another thread stays alive for them.
std::expected<Bus::Connection, BusFailure> Bus::connection() {
  std::lock_guard lock(mutex_);
  // A closed connection is replaced at the next use, so a bus that comes back is reached again
  // with the same Bus object.
  if (connection_ && g_dbus_connection_is_closed(connection_.get())) connection_.reset();
  if (!connection_) {
    std::string address;
    if (address_) {
      address = *address_;
    } else {
      glib::GPtr<GError> error;
      const glib::GPtr<gchar> found(
          g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, glib::out(error)));
      if (found == nullptr) return std::unexpected(take_failure(std::move(error), limits_.read));
      address = found.get();
    }
    // A connection of our own: the shared system-bus singleton would end the
    // process when the bus goes away.
    auto made = linux_stand_in::connect_to_bus(address, limits_.read);
    if (!made) {
      return std::unexpected(BusFailure{std::string(kServiceName) + ": " + made.error().message,
                                        made.error().unanswered});
    }
    connection_ = std::move(*made);
  }
  return connection_;
}

// Asks the bus and not the service, so the question does not start the service. False also stands
// for a bus that cannot be reached or does not answer in time.
bool Bus::service_present() {
  auto bus = connection();
  if (!bus) return false;
  const Variant reply(g_dbus_connection_call_sync(
      bus->get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetNameOwner", g_variant_new("(s)", kService), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
      in_ms(limits_.read), nullptr, nullptr));
  return reply != nullptr;
}

std::expected<Variant, BusFailure> Bus::call(const std::string& path, const char* interface,
                                             const char* method, GVariant* parameters,
                                             const GVariantType* reply_type, CallKind kind) {
  // The parameters may come in floating. Owning them first means they are freed even when there is
  // no connection to send them on.
  const Variant owned_parameters = glib::sink_variant(parameters);
  auto bus = connection();
  if (!bus) return std::unexpected(std::move(bus.error()));
  glib::GPtr<GError> error;
  Variant reply(g_dbus_connection_call_sync(bus->get(), kService, path.c_str(), interface, method,
                                            owned_parameters.get(), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                            in_ms(limits_.of(kind)), nullptr, glib::out(error)));
  if (reply == nullptr) return std::unexpected(take_failure(std::move(error), limits_.of(kind)));
  // GDBus is given no reply type above, and the check is made here, so that a mismatch is reported
  // with the method's name. A null reply_type accepts any answer.
  if (reply_type != nullptr) {
    const std::string what = std::string("the answer to ") + method;
    if (auto checked = check_type(reply.get(), reply_type, what); !checked) {
      return std::unexpected(std::move(checked.error()));
    }
  }
  return reply;
}

std::expected<Variant, BusFailure> Bus::get(const std::string& path, const char* interface,
                                            const char* property) {
  auto reply =
      call(path, "org.freedesktop.DBus.Properties", "Get",
           g_variant_new("(ss)", interface, property), G_VARIANT_TYPE("(v)"), CallKind::kRead);
  if (!reply) return std::unexpected(std::move(reply.error()));
  GVariant* value = nullptr;
  // Unpacks both the tuple and the variant inside it, and gives a new reference for Variant to
  // own. The type of the value itself is left to the caller to check.
  g_variant_get(reply->get(), "(v)", &value);
  return Variant(value);
}

std::expected<Variant, BusFailure> Bus::get_all(const std::string& path, const char* interface) {
  auto reply = call(path, "org.freedesktop.DBus.Properties", "GetAll",
                    g_variant_new("(s)", interface), G_VARIANT_TYPE("(a{sv})"), CallKind::kRead);
  if (!reply) return std::unexpected(std::move(reply.error()));
  // Child 0 of the one-element tuple is the a{sv} dictionary; it is a reference of its own and
  // stays valid after reply is gone.
  return Variant(g_variant_get_child_value(reply->get(), 0));
}

std::expected<void, BusFailure> Bus::set(const std::string& path, const char* interface,
                                         const char* property, GVariant* value) {
  // The "v" wraps the value and takes over a floating one. Set answers with no values, hence the
  // null reply type.
  auto reply = call(path, "org.freedesktop.DBus.Properties", "Set",
                    g_variant_new("(ssv)", interface, property, value), nullptr, CallKind::kChange);
  if (!reply) return std::unexpected(std::move(reply.error()));
  return {};
}

// Reads the property, and again after change signals, until done() accepts the value. The outcome
// is that value, an empty optional when the time ran out, or the failure of a read. A value that
// is right at the first read is returned without waiting. The timer is looked at only between
// reads, so a slow read can carry the wait past `timeout`.
std::expected<std::optional<Variant>, BusFailure> Bus::wait_for(
    const std::string& path, const char* interface, const char* property,
    const std::function<bool(GVariant*)>& done, std::chrono::milliseconds timeout) {
  auto bus = connection();
  if (!bus) return std::unexpected(std::move(bus.error()));

  // The change signals are delivered to the main context that is the
  // thread's default when subscribing: a context of this wait's own, which
  // only this loop runs, so the wait works on any thread.
  struct WaitState {
    bool changed = false;
    bool timed_out = false;
  } state;
  const linux_stand_in::ThreadDefaultContext context;
  // The signal's first argument is the name of the changed interface; matching on it keeps changes
  // of the object's other interfaces from waking the loop.
  const guint subscription = g_dbus_connection_signal_subscribe(
      bus->get(), kService, "org.freedesktop.DBus.Properties", "PropertiesChanged", path.c_str(),
      interface, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
         gpointer data) { static_cast<WaitState*>(data)->changed = true; },
      &state, nullptr);
  const auto deadline = context.add_timeout(
      timeout,
      [](gpointer data) -> gboolean {
        static_cast<WaitState*>(data)->timed_out = true;
        return G_SOURCE_REMOVE;
      },
      &state);

  std::expected<std::optional<Variant>, BusFailure> outcome;
  while (true) {
    // Subscribed before reading, so a change after this read is never missed.
    auto value = get(path, interface, property);
    if (!value) {
      outcome = std::unexpected(std::move(value.error()));
      break;
    }
    if (done(value->get())) {
      outcome = std::optional<Variant>(std::move(*value));
      break;
    }
    // Signals that arrive during the read stay queued in the context until iterate() runs them, so
    // clearing the flag here loses none.
    state.changed = false;
    while (!state.changed && !state.timed_out) context.iterate();
    // A change that comes together with the timeout still gets one last read. After that the inner
    // loop does not run again, so an unaccepted value ends the wait empty.
    if (state.timed_out && !state.changed) {
      outcome = std::optional<Variant>();
      break;
    }
  }

  // Every way out of the loop passes here: the callback writes to `state` on this stack, so the
  // subscription must not outlast the function.
  g_dbus_connection_signal_unsubscribe(bus->get(), subscription);
  return outcome;
}

// The caller has handed its parameters over, so when no call is made they are sunk and freed here,
// as Bus::call() would have done. Operations with nothing to free pass null.
std::optional<BusFailure> Exchange::silenced(GVariant* parameters) const {
  if (!unanswered_) return std::nullopt;
  glib::sink_variant(parameters).reset();
  return unanswered_;
}

std::expected<Variant, BusFailure> Exchange::call(const std::string& path, const char* interface,
                                                  const char* method, GVariant* parameters,
                                                  const GVariantType* reply_type, CallKind kind) {
  if (auto silence = silenced(parameters)) return std::unexpected(std::move(*silence));
  return noted(bus_.call(path, interface, method, parameters, reply_type, kind));
}

std::expected<Variant, BusFailure> Exchange::get(const std::string& path, const char* interface,
                                                 const char* property) {
  if (auto silence = silenced(nullptr)) return std::unexpected(std::move(*silence));
  return noted(bus_.get(path, interface, property));
}

std::expected<Variant, BusFailure> Exchange::get_all(const std::string& path,
                                                     const char* interface) {
  if (auto silence = silenced(nullptr)) return std::unexpected(std::move(*silence));
  return noted(bus_.get_all(path, interface));
}

std::expected<void, BusFailure> Exchange::set(const std::string& path, const char* interface,
                                              const char* property, GVariant* value) {
  if (auto silence = silenced(value)) return std::unexpected(std::move(*silence));
  return noted(bus_.set(path, interface, property, value));
}

std::expected<std::optional<Variant>, BusFailure> Exchange::wait_for(
    const std::string& path, const char* interface, const char* property,
    const std::function<bool(GVariant*)>& done, std::chrono::milliseconds timeout) {
  if (auto silence = silenced(nullptr)) return std::unexpected(std::move(*silence));
  // The silence is checked once, before the wait; the reads within it go straight through the Bus.
  return noted(bus_.wait_for(path, interface, property, done, timeout));
}

}  // namespace qp::platform::network_manager
