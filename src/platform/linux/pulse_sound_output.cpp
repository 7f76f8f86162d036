// Levels: libpulse's volumes are linear factors where PA_VOLUME_NORM is 100 %,
// the same percentages that pactl shows; a reading is the loudest channel's,
// rounded to the nearest percent, and a change scales every channel so that
// the loudest becomes the new level (each channel rounded to the nearest
// step, never truncated), keeping the balance.
#include "platform/linux/pulse_sound_output.hpp"

#include <pulse/pulseaudio.h>

#include <memory>

#include "platform/linux/stand_ins.hpp"
#include "platform/linux/unanswered.hpp"
#include "shell/owning_c_ptr.hpp"

namespace qp::platform::linux_stand_in {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kDefaultSink = "@DEFAULT_SINK@";

// A context has to be disconnected before its last reference goes. Disconnecting cancels the
// requests still under way, whose callbacks hold pointers into the frames of the calls that
// started them.
void disconnect_and_unref(pa_context* context) {
  pa_context_disconnect(context);
  pa_context_unref(context);
}

std::unexpected<CommandError> failure(std::string what, int error) {
  return std::unexpected(platform_error(std::move(what) + ": " + pa_strerror(error)));
}

// One connection to the server, driven on the calling thread until a deadline.
class Connection {
 public:
  static std::expected<std::unique_ptr<Connection>, CommandError> open(
      const std::string& server, std::chrono::milliseconds timeout) {
    // The constructor is private, so std::make_unique cannot reach it. It also starts the clock:
    // connecting, asking for the sink and changing it share one deadline. When connecting takes
    // 300 ms of a 1000 ms timeout, 700 ms are left for all the rest.
    auto connection = std::unique_ptr<Connection>(new Connection(timeout));
    if (!connection->loop_) return failure("could not reach the sound server", PA_ERR_INTERNAL);
    connection->context_.reset(
        pa_context_new(pa_mainloop_get_api(connection->loop_.get()), "Quibblepad"));
    pa_context* context = connection->context_.get();
    if (context == nullptr) return failure("could not reach the sound server", PA_ERR_INTERNAL);
    // Never start a server of our own: a machine without one is simulated.
    if (pa_context_connect(context, server.empty() ? nullptr : server.c_str(),
                           PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      return failure("could not reach the sound server", pa_context_errno(context));
    }
    // A failed or ended connection has to stop the wait as well as a ready one, or a refusal would
    // be noticed only at the deadline. The two are told apart below.
    const bool settled = connection->run_until([context] {
      const pa_context_state_t state = pa_context_get_state(context);
      return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!settled) return connection->timed_out();
    if (pa_context_get_state(context) != PA_CONTEXT_READY) {
      return failure("could not reach the sound server", pa_context_errno(context));
    }
    return connection;
  }

  pa_context* context() const { return context_.get(); }
  int error() const { return pa_context_errno(context_.get()); }

  // Runs the loop until `operation` has finished; false when it had not by the
  // deadline or the connection broke.
  bool finish(pa_operation* started) {
    // libpulse returns null for a request it could not even start; the reason is then in error().
    if (started == nullptr) return false;
    const CPtr<pa_operation, pa_operation_unref> operation(started);
    // An operation also leaves the running state when it is cancelled, as happens when the
    // connection breaks, so only the done state counts as success.
    return run_until([&] { return pa_operation_get_state(started) != PA_OPERATION_RUNNING; }) &&
           pa_operation_get_state(started) == PA_OPERATION_DONE;
  }

  std::unexpected<CommandError> timed_out() const {
    return std::unexpected(platform_error(did_not_answer("the sound server", limit_)));
  }
  // Asked after finish() has returned false, to tell a server that is too slow from one that
  // refused or went away.
  bool expired() const { return Clock::now() >= deadline_; }

 private:
  explicit Connection(std::chrono::milliseconds limit)
      : loop_(pa_mainloop_new()), limit_(limit), deadline_(Clock::now() + limit) {}

  // Tests `done` before each turn, so a condition that already holds costs no waiting. One turn
  // prepares the loop with the time left, polls for at most that long and dispatches the
  // callbacks, which run on this thread and change what `done` looks at.
  template <class Done>
  bool run_until(Done done) {
    while (!done()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - Clock::now());
      // A negative timeout would make the poll wait without limit, so the loop must not be
      // prepared once the time is used up.
      if (left.count() <= 0) return false;
      pa_mainloop* loop = loop_.get();
      if (pa_mainloop_prepare(loop, static_cast<int>(left.count())) < 0) return false;
      if (pa_mainloop_poll(loop) < 0) return false;
      if (pa_mainloop_dispatch(loop) < 0) return false;
    }
    return true;
  }

  // The context goes before the loop it runs on.
  CPtr<pa_mainloop, pa_mainloop_free> loop_;
  CPtr<pa_context, disconnect_and_unref> context_;
  std::chrono::milliseconds limit_;
  Clock::time_point deadline_;
};

// Filled by the callback of default_sink. The name is copied into a string because libpulse's sink
// record is valid only while the callback runs.
struct SinkState {
  bool found = false;
  std::uint32_t index = 0;
  std::string name;
  pa_cvolume volume{};
  bool muted = false;
};

// The default sink's index, volume and mute state.
std::expected<SinkState, CommandError> default_sink(Connection& connection) {
  SinkState sink;
  auto on_info = [](pa_context*, const pa_sink_info* info, int, void* data) {
    // The callback runs once more with a null record at the end of the list, which must not
    // disturb what was stored.
    if (info == nullptr) return;
    auto* state = static_cast<SinkState*>(data);
    state->found = true;
    state->index = info->index;
    state->name = info->name != nullptr ? info->name : "";
    state->volume = info->volume;
    state->muted = info->mute != 0;
  };
  const bool done = connection.finish(
      pa_context_get_sink_info_by_name(connection.context(), kDefaultSink, on_info, &sink));
  // The deadline is checked first, so that silence is reported as a timeout and not as a missing
  // output.
  if (!done && connection.expired()) return connection.timed_out();
  if (!done || !sink.found) {
    return failure("the sound server has no default output", connection.error());
  }
  return sink;
}

// Waits for a change's acknowledgement.
std::expected<void, CommandError> acknowledged(Connection& connection, pa_operation* change,
                                               bool& success, const char* what) {
  // finish() takes over the reference to `change`. `success` holds the server's answer only after
  // on_success has run, so it is read after the wait.
  const bool done = connection.finish(change);
  if (!done && connection.expired()) return connection.timed_out();
  if (!done || !success) return failure(what, connection.error());
  return {};
}

void on_success(pa_context*, int success, void* data) { *static_cast<bool*>(data) = success != 0; }

bool same_channels(const pa_cvolume& a, const pa_cvolume& b) {
  return a.channels == b.channels && pa_cvolume_equal(&a, &b) != 0;
}

// `shape` scaled so that its loudest channel is `target`, each channel
// rounded; an all-zero shape gives every channel `target`.
pa_cvolume scaled(const pa_cvolume& shape, pa_volume_t target) {
  pa_cvolume volume = shape;
  // The arithmetic is in 64 bits: a channel at 65536 times a target of 65536 already exceeds 32
  // bits.
  const std::uint64_t loudest = pa_cvolume_max(&shape);
  for (std::uint8_t channel = 0; channel < shape.channels; ++channel) {
    // Adding half the divisor rounds to the nearest step. Channels of 100 and 33 with a target of
    // 50 give (5000 + 50) / 100 = 50 and (1650 + 50) / 100 = 17. The loudest channel comes out as
    // exactly `target`.
    volume.values[channel] =
        loudest == 0 ? target
                     : static_cast<pa_volume_t>(
                           (std::uint64_t{shape.values[channel]} * target + loudest / 2) / loudest);
  }
  return volume;
}

}  // namespace

PulseSoundOutput::PulseSoundOutput(std::string server, std::chrono::milliseconds timeout)
    : server_(std::move(server)), timeout_(timeout) {}

std::expected<std::int32_t, CommandError> PulseSoundOutput::output_volume() {
  auto connection = Connection::open(server_, timeout_);
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto sink = default_sink(**connection);
  if (!sink) return std::unexpected(std::move(sink.error()));
  const std::uint64_t loudest = pa_cvolume_max(&sink->volume);
  // A loudest channel of 32768 gives (3276800 + 32768) / 65536 = 50. The result is not capped: an
  // amplified sink at 98304 reads 150.
  const std::uint64_t percent = (loudest * 100 + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM;
  return static_cast<std::int32_t>(percent);
}

std::expected<bool, CommandError> PulseSoundOutput::output_muted() {
  auto connection = Connection::open(server_, timeout_);
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto sink = default_sink(**connection);
  if (!sink) return std::unexpected(std::move(sink.error()));
  return sink->muted;
}

std::expected<void, CommandError> PulseSoundOutput::set_output_volume(std::uint8_t level) {
  auto connection = Connection::open(server_, timeout_);
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto sink = default_sink(**connection);
  if (!sink) return std::unexpected(std::move(sink.error()));
  // Level 30 becomes (1966080 + 50) / 100 = 19661, which output_volume turns back into 30.
  const auto target = static_cast<pa_volume_t>((std::uint64_t{level} * PA_VOLUME_NORM + 50) / 100);

  // Held from the lookup until the server has answered and the balance is stored, so that two
  // changes through this object cannot mix their steps. The connection's deadline bounds the wait
  // for the server.
  const std::lock_guard lock(balances_lock_);
  const pa_cvolume& now = sink->volume;
  const auto known = balances_.find(sink->name);
  // A remembered shape with another number of channels does not fit the sink and is ignored.
  const bool remembered = known != balances_.end() && known->second.shape.channels == now.channels;
  pa_cvolume shape = now;
  // Channels of 60000 and 30000 set to level 0 are remembered as the shape, with zeros as what was
  // set. Level 50 then finds zeros, takes the old shape and writes 32768 and 16384. Scaling the
  // zeros themselves would make both channels equal.
  if (remembered && (same_channels(now, known->second.set) || pa_cvolume_is_muted(&now))) {
    shape = known->second.shape;
  }
  const pa_cvolume volume = scaled(shape, target);
  bool success = false;
  // Addressed by the index just read, not as the default sink: if the default changes in between,
  // the new one must not receive channels computed for the old.
  pa_operation* change = pa_context_set_sink_volume_by_index((*connection)->context(), sink->index,
                                                             &volume, on_success, &success);
  auto done = acknowledged(**connection, change, success, "the sound server refused the volume");
  // Stored only once the server has accepted the change. An all-zero shape holds no balance, so it
  // must not replace a remembered one.
  if (done && !pa_cvolume_is_muted(&shape)) balances_[sink->name] = Balance{shape, volume};
  return done;
}

std::expected<void, CommandError> PulseSoundOutput::set_output_muted(bool muted) {
  auto connection = Connection::open(server_, timeout_);
  if (!connection) return std::unexpected(std::move(connection.error()));
  bool success = false;
  // Muting leaves the channel volumes alone, so it needs neither the sink's state nor the
  // remembered balances.
  pa_operation* change = pa_context_set_sink_mute_by_name((*connection)->context(), kDefaultSink,
                                                          muted ? 1 : 0, on_success, &success);
  return acknowledged(**connection, change, success, "the sound server refused the mute state");
}

SoundOutput& sound_output() {
  // One object for the whole process, built at the first call, so the balances last from one
  // change to the next.
  static PulseSoundOutput output;
  return output;
}

}  // namespace qp::platform::linux_stand_in
