// systemd-logind's session object on the system bus, through GDBus: the
// brightness of a backlight device is set there, so no root is needed.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include "errors/command_error.hpp"

typedef struct _GDBusConnection GDBusConnection;

namespace qp::platform::linux_stand_in {

// What sets a device's brightness: logind here, a recording double in tests.
class BrightnessWriter {
 public:
  virtual ~BrightnessWriter() = default;
  virtual std::expected<void, CommandError> set_brightness(const std::string& subsystem,
                                                           const std::string& device,
                                                           std::uint32_t value) = 0;
};

class LogindSession final : public BrightnessWriter {
 public:
  // `bus_address`: the bus to call on; empty for the system bus.
  explicit LogindSession(std::string bus_address = {},
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
  ~LogindSession() override;
  LogindSession(const LogindSession&) = delete;
  LogindSession& operator=(const LogindSession&) = delete;

  // SetBrightness(subsystem, name, value) on the caller's own session.
  std::expected<void, CommandError> set_brightness(const std::string& subsystem,
                                                   const std::string& device,
                                                   std::uint32_t value) override;

 private:
  std::expected<GDBusConnection*, CommandError> connection();

  std::string bus_address_;
  std::chrono::milliseconds timeout_;
  std::mutex mutex_;
  struct Connection;                        // GDBus's, kept out of this header
  std::unique_ptr<Connection> connection_;  // made again when the bus closed it
};

}  // namespace qp::platform::linux_stand_in
