#include "platform/linux/bus_connection.hpp"

#include "platform/linux/unanswered.hpp"

namespace qp::platform::linux_stand_in {
namespace {

struct Attempt {
  GDBusConnection* made = nullptr;
  GError* error = nullptr;
  bool finished = false;
  bool timed_out = false;
  GCancellable* cancellable = nullptr;
};

}  // namespace

std::expected<GDBusConnection*, BusConnectFailure> connect_to_bus(const std::string& address,
                                                                  std::chrono::milliseconds limit) {
  // The attempt reports to a context of its own, which only this loop runs,
  // so that it works on any thread; the limit cancels it.
  Attempt attempt;
  attempt.cancellable = g_cancellable_new();
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  g_dbus_connection_new_for_address(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, attempt.cancellable,
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto* state = static_cast<Attempt*>(data);
        state->made = g_dbus_connection_new_for_address_finish(result, &state->error);
        state->finished = true;
      },
      &attempt);
  GSource* deadline = g_timeout_source_new(static_cast<guint>(limit.count()));
  g_source_set_callback(
      deadline,
      [](gpointer data) -> gboolean {
        auto* state = static_cast<Attempt*>(data);
        state->timed_out = true;
        g_cancellable_cancel(state->cancellable);
        return G_SOURCE_REMOVE;
      },
      &attempt, nullptr);
  g_source_attach(deadline, context);
  while (!attempt.finished) g_main_context_iteration(context, TRUE);
  g_source_destroy(deadline);
  g_source_unref(deadline);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  g_object_unref(attempt.cancellable);

  if (attempt.made != nullptr) {
    g_dbus_connection_set_exit_on_close(attempt.made, FALSE);
    return attempt.made;
  }
  BusConnectFailure failure;
  if (attempt.timed_out) {
    failure = {did_not_answer("the bus", limit), true};
  } else {
    failure.message = attempt.error != nullptr && attempt.error->message != nullptr
                          ? attempt.error->message
                          : "unknown failure";
  }
  if (attempt.error != nullptr) g_error_free(attempt.error);
  return std::unexpected(std::move(failure));
}

}  // namespace qp::platform::linux_stand_in
