/*
 * Turns GDBus's asynchronous connect into a blocking call with a limit. connect_to_bus starts the
 * connect under a private main context and runs that context until the completion callback marks
 * the shared Attempt as finished. The timer merely cancels, so a late connect ends through the
 * same callback, and the outcome is read once the context is gone.
 */
#include "platform/linux/bus_connection.hpp"

#include "platform/linux/unanswered.hpp"

namespace qp::platform::linux_stand_in {
namespace {

// Written by both callbacks through a plain pointer, so it has to outlive the context that runs
// them.
struct Attempt {
  glib::GObjectPtr<GCancellable> cancellable =
      glib::GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  glib::GObjectPtr<GDBusConnection> made;
  glib::GPtr<GError> error;
  bool finished = false;
  bool timed_out = false;
};

}  // namespace

ThreadDefaultContext::ThreadDefaultContext() : context_(g_main_context_new()) {
  g_main_context_push_thread_default(context_.get());
}

// GLib wants the pop on the thread that pushed, with this context on top, so nested instances must
// end in reverse order.
ThreadDefaultContext::~ThreadDefaultContext() { g_main_context_pop_thread_default(context_.get()); }

void ThreadDefaultContext::iterate() const { g_main_context_iteration(context_.get(), TRUE); }

glib::AttachedSource ThreadDefaultContext::add_timeout(std::chrono::milliseconds limit,
                                                       GSourceFunc on_time, gpointer data) const {
  glib::AttachedSource source(g_timeout_source_new(static_cast<guint>(limit.count())));
  g_source_set_callback(source.get(), on_time, data, nullptr);
  g_source_attach(source.get(), context_.get());
  return source;
}

std::expected<glib::GObjectPtr<GDBusConnection>, BusConnectFailure> connect_to_bus(
    const std::string& address, std::chrono::milliseconds limit) {
  // The attempt reports to a context of its own, so that it works on any
  // thread; the limit cancels it.
  Attempt attempt;
  {
    const ThreadDefaultContext context;
    g_dbus_connection_new_for_address(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, attempt.cancellable.get(),
        [](GObject*, GAsyncResult* result, gpointer data) {
          auto* state = static_cast<Attempt*>(data);
          state->made = glib::GObjectPtr<GDBusConnection>::adopt(
              g_dbus_connection_new_for_address_finish(result, glib::out(state->error)));
          state->finished = true;
        },
        &attempt);
    // Declared after the context and so dropped before it; a timer still pending when the connect
    // succeeds cannot fire later.
    const auto deadline = context.add_timeout(
        limit,
        [](gpointer data) -> gboolean {
          auto* state = static_cast<Attempt*>(data);
          state->timed_out = true;
          // Cancelling makes the pending connect complete with an error; that completion sets
          // finished and ends the loop.
          g_cancellable_cancel(state->cancellable.get());
          return G_SOURCE_REMOVE;
        },
        &attempt);
    while (!attempt.finished) context.iterate();
  }

  // Tested before timed_out, so a connection that was made although the timer also fired is still
  // used.
  if (attempt.made) {
    g_dbus_connection_set_exit_on_close(attempt.made.get(), FALSE);
    return std::move(attempt.made);
  }
  if (attempt.timed_out)
    return std::unexpected(BusConnectFailure{did_not_answer("the bus", limit), true});
  return std::unexpected(BusConnectFailure{
      attempt.error != nullptr && attempt.error->message != nullptr ? attempt.error->message
                                                                    : "unknown failure"});
}

}  // namespace qp::platform::linux_stand_in
