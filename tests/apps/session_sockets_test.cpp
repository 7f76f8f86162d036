// Where the session's services listen, and which process answers there.
#include "platform/linux/session_sockets.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/linux_workspace.hpp"
#include "platform/linux/stand_ins.hpp"
#include "support/scoped_env.hpp"

namespace fs = std::filesystem;
using qp::platform::linux_stand_in::bus_address_sockets;
using qp::platform::linux_stand_in::listener_pid;
using qp::platform::linux_stand_in::ListenerBusy;
using qp::platform::linux_stand_in::pulse_server_sockets;

namespace {

// Checks how socket names are read out of D-Bus addresses and PulseAudio server strings, and how a
// listening socket is traced back to the process behind it. The two parsing tests are plain
// tables. The other two fork a real child that listens and then writes one byte to a pipe, so the
// parent asks its questions only once the socket is ready. Each child sleeps until the parent
// kills and reaps it.
TEST(SessionSockets, LocalSocketsOfADBusAddress) {
  struct Case {
    const char* address;
    std::vector<std::string> sockets;
  };
  // Abstract names come back with a leading "@", and "%20" is decoded to a space. A cut-off or
  // non-hex escape ("%2", "%zz") yields no socket at all.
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
  // A "{4f1d}" prefix is dropped, entries are split at spaces, and a bare absolute path counts
  // like "unix:". An unclosed brace gives nothing.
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
      // The kernel marks an abstract name by a leading zero byte, so the "@" is overwritten, not
      // removed.
      if (address.front() == '@') where.sun_path[0] = '\0';
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      // Every byte counted here belongs to an abstract name, so it gets no terminator: "@ab" adds
      // 3 to the offset, while "/ab" adds 4.
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size() +
                                                 (address.front() == '@' ? 0 : 1));
      if (bind(fd, reinterpret_cast<sockaddr*>(&where), length) != 0 || listen(fd, 4) != 0) {
        // _exit keeps the forked copy from running the test program's exit handlers.
        _exit(1);
      }
    }
    (void)!write(ready[1], "r", 1);
    pause();
    _exit(0);
  }
  // With the parent's write end closed, a child that fails early makes the read return 0 instead
  // of blocking for ever.
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  using Answer = std::expected<std::optional<std::int32_t>, ListenerBusy>;
  // The outer level holds either an answer or ListenerBusy; within an answer, nullopt means that
  // nobody listens.
  EXPECT_EQ(listener_pid(path), Answer(child));
  EXPECT_EQ(listener_pid(abstract), Answer(child));
  EXPECT_EQ(listener_pid((folder / "nothing").string()), Answer(std::nullopt));
  EXPECT_EQ(listener_pid("@qp-nothing-listens-" + std::to_string(getpid())), Answer(std::nullopt));
  EXPECT_EQ(listener_pid(""), Answer(std::nullopt));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  fs::remove_all(folder);
}

// A service that takes no connections for a while (stopped, or busy) fills
// its queue; it stays the session's for as long as that process lives.
TEST(SessionSockets, AServiceTooBusyToAnswerStaysTheSessions) {
  const fs::path folder = fs::temp_directory_path() / ("qp-busy-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string path = (folder / "service").string();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::strncpy(where.sun_path, path.c_str(), sizeof where.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || listen(fd, 1) != 0) {
      _exit(1);
    }
    (void)!write(ready[1], "r", 1);
    pause();  // never accepts
    _exit(0);
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);

  // Without a display, the child has to be found through its socket.
  const qp::testing::ScopedEnv no_display("DISPLAY", nullptr);
  qp::platform::linux_stand_in::LinuxWorkspace workspace(
      qp::platform::linux_stand_in::process_info(),
      qp::platform::linux_stand_in::DesktopEntries({}, ""), {{}, {path}});
  bool became_busy = false;
  for (int i = 0; i < 8; ++i) {
    // No value here means ListenerBusy, not "nobody". Once that is seen, the short circuit stops
    // calling listener_pid, and the remaining rounds only ask the workspace.
    became_busy = became_busy || !listener_pid(path);
    auto pids = workspace.session_processes();
    ASSERT_TRUE(pids);
    EXPECT_NE(std::ranges::find(*pids, child), pids->end()) << i;
  }
  EXPECT_TRUE(became_busy) << "its queue never filled";
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  // The same workspace is asked again after the reaping, so an answer kept from the busy rounds
  // must not outlive the process.
  auto pids = workspace.session_processes();
  ASSERT_TRUE(pids);
  EXPECT_EQ(std::ranges::find(*pids, child), pids->end()) << "ended, it is nobody's";
  fs::remove_all(folder);
}

}  // namespace
