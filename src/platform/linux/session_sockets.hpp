// Where the desktop session's services listen, and which process answers
// there: the session's message bus and its sound server are known by the
// local sockets they listen on, whose peers the kernel names.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qp::platform::linux_stand_in {

// Local socket addresses: a path, or "@name" for one in the abstract namespace.
struct SessionSockets {
  std::vector<std::string> message_bus;
  std::vector<std::string> sound_server;
};

// From DBUS_SESSION_BUS_ADDRESS (or XDG_RUNTIME_DIR's "bus"), PULSE_SERVER
// (or PULSE_RUNTIME_PATH's or XDG_RUNTIME_DIR's pulse/native) and PipeWire's
// socket in XDG_RUNTIME_DIR (PIPEWIRE_REMOTE, or "pipewire-0").
SessionSockets session_sockets_of_environment();

// The local sockets of a D-Bus address ("unix:path=/run/user/1000/bus;...");
// "abstract=" values come as "@name". Other transports are left out.
std::vector<std::string> bus_address_sockets(std::string_view address);

// The local sockets of a PulseAudio server list ("{id}unix:/path /path tcp:host").
std::vector<std::string> pulse_server_sockets(std::string_view servers);

// A listener whose queue of connections is full: it takes none at once.
struct ListenerBusy {
  friend bool operator==(ListenerBusy, ListenerBusy) = default;
};

// The process listening on a local socket, as the kernel names the peer of a
// connection to it; nothing when nothing listens there. The connection is
// closed before anything is said.
std::expected<std::optional<std::int32_t>, ListenerBusy> listener_pid(const std::string& address);

}  // namespace qp::platform::linux_stand_in
