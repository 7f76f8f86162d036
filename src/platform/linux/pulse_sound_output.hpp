// The sound output on Linux: the default sink of the sound server, reached
// through libpulse (PulseAudio, or PipeWire's pulse server). Each call opens a
// short connection of its own and closes it, so a server that starts, stops or
// changes its default sink between calls is seen as it is now.
//
// A change keeps each sink's balance: the object remembers, per sink, the
// channels it scaled from (the shape) and the channels it set. While the sink
// still holds what was set, the next level is scaled from the same shape, so
// going down to a level and back gives the same channels again, and a sink
// set to 0 (by us or by anyone) comes back with its balance. A sink whose
// channels someone else changed to other non-zero values takes those as its
// new shape.
#pragma once

#include <pulse/volume.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "platform/sound_output.hpp"

namespace qp::platform::linux_stand_in {

class PulseSoundOutput final : public SoundOutput {
 public:
  // `server`: the server address as libpulse spells it ("unix:/path/native");
  // empty for libpulse's own choice (PULSE_SERVER, the user's runtime folder).
  // A server that has not answered a call within `timeout` fails that call.
  explicit PulseSoundOutput(std::string server = {},
                            std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));

  std::expected<std::int32_t, CommandError> output_volume() override;
  std::expected<bool, CommandError> output_muted() override;
  std::expected<void, CommandError> set_output_volume(std::uint8_t level) override;
  std::expected<void, CommandError> set_output_muted(bool muted) override;

 private:
  struct Balance {
    pa_cvolume shape;  // the last non-zero channels a level was scaled from
    pa_cvolume set;    // the channels the last change wrote
  };

  std::string server_;
  std::chrono::milliseconds timeout_;
  std::mutex balances_lock_;
  std::map<std::string, Balance> balances_;  // by sink name
};

}  // namespace qp::platform::linux_stand_in
