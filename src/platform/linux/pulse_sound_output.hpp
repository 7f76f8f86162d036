// The sound output on Linux: the default sink of the sound server, reached
// through libpulse (PulseAudio, or PipeWire's pulse server). Each call opens a
// short connection of its own and closes it, so a server that starts, stops or
// changes its default sink between calls is seen as it is now.
#pragma once

#include <chrono>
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
  std::string server_;
  std::chrono::milliseconds timeout_;
};

}  // namespace qp::platform::linux_stand_in
