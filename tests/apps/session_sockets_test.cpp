// Where the session's services listen, and which process answers there.
#include "platform/linux/session_sockets.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using qp::platform::linux_stand_in::bus_address_sockets;
using qp::platform::linux_stand_in::listener_pid;
using qp::platform::linux_stand_in::pulse_server_sockets;

namespace {

TEST(SessionSockets, LocalSocketsOfADBusAddress) {
  struct Case {
    const char* address;
    std::vector<std::string> sockets;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"unix:path=/run/user/1000/bus", {"/run/user/1000/bus"}},
           {"unix:abstract=/tmp/dbus-Xy12,guid=0123abcd", {"@/tmp/dbus-Xy12"}},
           {"unix:guid=0123,path=/tmp/my%20bus", {"/tmp/my bus"}},
           {"tcp:host=localhost,port=1;unix:path=/run/bus", {"/run/bus"}},
           {"unix:path=/a;unix:abstract=b", {"/a", "@b"}},
           {"unix:path=/bad%2", {}},
           {"unix:path=/bad%zz", {}},
           {"unix:tmpdir=/tmp", {}},
           {"", {}}}) {
    EXPECT_EQ(bus_address_sockets(c.address), c.sockets) << c.address;
  }
}

TEST(SessionSockets, LocalSocketsOfAPulseServerList) {
  struct Case {
    const char* servers;
    std::vector<std::string> sockets;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"unix:/run/user/1000/pulse/native", {"/run/user/1000/pulse/native"}},
           {"{4f1d}unix:/run/pulse/native tcp:remote /tmp/p", {"/run/pulse/native", "/tmp/p"}},
           {"tcp:localhost:4713", {}},
           {"{unclosed-unix:/x", {}},
           {"", {}}}) {
    EXPECT_EQ(pulse_server_sockets(c.servers), c.sockets) << c.servers;
  }
}

// A child of the test listening on a socket, named by the kernel; nothing
// where nothing listens.
TEST(SessionSockets, TheListenerOfASocketIsTheProcessThatListens) {
  const fs::path folder = fs::temp_directory_path() / ("qp-listener-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string path = (folder / "service").string();
  const std::string abstract = "@qp-listener-" + std::to_string(getpid());
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    for (const std::string& address : {path, abstract}) {
      sockaddr_un where{};
      where.sun_family = AF_UNIX;
      std::memcpy(where.sun_path, address.data(), address.size());
      if (address.front() == '@') where.sun_path[0] = '\0';
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size() +
                                                 (address.front() == '@' ? 0 : 1));
      if (bind(fd, reinterpret_cast<sockaddr*>(&where), length) != 0 || listen(fd, 4) != 0) {
        _exit(1);
      }
    }
    (void)!write(ready[1], "r", 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  EXPECT_EQ(listener_pid(path), child);
  EXPECT_EQ(listener_pid(abstract), child);
  EXPECT_EQ(listener_pid((folder / "nothing").string()), std::nullopt);
  EXPECT_EQ(listener_pid("@qp-nothing-listens-" + std::to_string(getpid())), std::nullopt);
  EXPECT_EQ(listener_pid(""), std::nullopt);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  fs::remove_all(folder);
}

}  // namespace
