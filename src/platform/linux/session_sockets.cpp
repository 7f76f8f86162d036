/*
 * Works out from environment variables which local sockets the session's message bus and sound
 * server use, and asks the kernel which process listens on such a socket. The two address parsers
 * turn D-Bus and PulseAudio notation into one common form, a path or "@name", which listener_pid
 * accepts. Entries that name no local socket are skipped, so a result may be empty. No state is
 * kept: each call reads the environment or connects afresh.
 */
#include "platform/linux/session_sockets.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qp::platform::linux_stand_in {
namespace {

std::string variable(const char* key) {
  const char* value = std::getenv(key);
  return value != nullptr ? value : "";
}

// Empty parts are dropped, so "a;;b;" gives "a" and "b". The parts point into `text`, which must
// outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    const auto end = text.find(separator);
    if (end != 0) parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// D-Bus address values escape bytes as %XX.
std::optional<std::string> unescape(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      text += value[i];
      continue;
    }
    // Both digits must be present: "%2" is refused, while "%20" gives 2 * 16 + 0 = 32, a blank.
    if (i + 2 >= value.size()) return std::nullopt;
    const int high = hex_digit(value[i + 1]), low = hex_digit(value[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    text += static_cast<char>(high * 16 + low);
    // Steps over the two digits; the loop itself steps over the percent sign.
    i += 2;
  }
  return text;
}

}  // namespace

std::vector<std::string> bus_address_sockets(std::string_view address) {
  std::vector<std::string> sockets;
  for (std::string_view entry : split(address, ';')) {
    if (!entry.starts_with("unix:")) continue;
    entry.remove_prefix(5);
    // Splitting comes before unescaping, so an escaped separator stays inside its value:
    // "unix:path=/tmp/a%2cb,guid=1" gives "/tmp/a,b", and the guid is passed over.
    for (std::string_view pair : split(entry, ',')) {
      const auto equals = pair.find('=');
      if (equals == std::string_view::npos) continue;
      const std::string_view key = pair.substr(0, equals);
      auto value = unescape(pair.substr(equals + 1));
      if (!value || value->empty()) continue;
      if (key == "path") sockets.push_back(*value);
      if (key == "abstract") sockets.push_back("@" + *value);
    }
  }
  return sockets;
}

std::vector<std::string> pulse_server_sockets(std::string_view servers) {
  std::vector<std::string> sockets;
  for (std::string_view server : split(servers, ' ')) {
    // A server entry may begin with an id in braces, which is cut off; one without a closing brace
    // is skipped.
    if (server.starts_with('{')) {
      const auto close = server.find('}');
      if (close == std::string_view::npos) continue;
      server.remove_prefix(close + 1);
    }
    if (server.starts_with("unix:")) server.remove_prefix(5);
    // Only absolute paths are kept, which also drops entries such as "tcp:host".
    if (server.starts_with('/')) sockets.emplace_back(server);
  }
  return sockets;
}

SessionSockets session_sockets_of_environment() {
  SessionSockets sockets;
  const std::string runtime = variable("XDG_RUNTIME_DIR");
  const std::string bus = variable("DBUS_SESSION_BUS_ADDRESS");
  // A variable that is set decides alone: when its address holds no local socket, the runtime
  // folder's socket is not tried instead.
  if (!bus.empty()) {
    sockets.message_bus = bus_address_sockets(bus);
  } else if (!runtime.empty()) {
    sockets.message_bus.push_back(runtime + "/bus");
  }
  if (const std::string pulse = variable("PULSE_SERVER"); !pulse.empty()) {
    sockets.sound_server = pulse_server_sockets(pulse);
  } else if (const std::string pulse_runtime = variable("PULSE_RUNTIME_PATH");
             !pulse_runtime.empty()) {
    sockets.sound_server.push_back(pulse_runtime + "/native");
  } else if (!runtime.empty()) {
    sockets.sound_server.push_back(runtime + "/pulse/native");
  }
  // Added after the PulseAudio socket, whatever chose that one. With only
  // XDG_RUNTIME_DIR=/run/user/1000 set, the sound server list is /run/user/1000/pulse/native, then
  // /run/user/1000/pipewire-0.
  if (!runtime.empty()) {
    std::string remote = variable("PIPEWIRE_REMOTE");
    if (remote.empty()) remote = "pipewire-0";
    sockets.sound_server.push_back(remote.starts_with('/') ? remote : runtime + "/" + remote);
  }
  return sockets;
}

std::expected<std::optional<std::int32_t>, ListenerBusy> listener_pid(const std::string& address) {
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  const bool abstract = address.starts_with('@');
  // A path needs room for its closing zero byte, an abstract name does not. Addresses under two
  // characters, such as "@" alone, name no socket.
  if (address.size() + (abstract ? 0 : 1) > sizeof where.sun_path || address.size() < 2) {
    return std::nullopt;
  }
  std::memcpy(where.sun_path, address.data(), address.size());
  // A leading zero byte marks the abstract namespace. There the length delimits the name, so a
  // counted closing zero would make it a different name.
  if (abstract) where.sun_path[0] = '\0';
  const auto length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size() + (abstract ? 0 : 1));
  // Non-blocking: a listener whose queue is full refuses at once instead of
  // making the caller wait for room.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  std::optional<std::int32_t> pid;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&where), length) != 0) {
    // errno is read before close(), which may overwrite it.
    const bool busy = errno == EAGAIN;
    close(fd);
    if (busy) return std::unexpected(ListenerBusy{});
    return std::nullopt;
  }
  {
    ucred peer{};
    socklen_t size = sizeof peer;
    // A pid of 0 stands for a process that cannot be seen from this pid namespace, so it counts as
    // no answer.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid > 0) {
      pid = static_cast<std::int32_t>(peer.pid);
    }
  }
  close(fd);
  return pid;
}

}  // namespace qp::platform::linux_stand_in
