// A local X display that takes every connection and never says a word: a
// socket with a display number no server uses, and that number's lock file,
// so that no server started meanwhile takes it.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace qp::testing {

class SilentXServer {
 public:
  SilentXServer() {
    for (int number = 400; number < 500 && listener_ < 0; ++number) {
      const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
      const int lock_fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
      if (lock_fd < 0) continue;
      const std::string pid_text = std::to_string(getpid()) + "\n";
      (void)!write(lock_fd, pid_text.data(), pid_text.size());
      close(lock_fd);
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
      mkdir("/tmp/.X11-unix", 01777);
      sockaddr_un where{};
      where.sun_family = AF_UNIX;
      std::strncpy(where.sun_path, path.c_str(), sizeof where.sun_path - 1);
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
          listen(fd, 16) == 0) {
        listener_ = fd;
        lock_ = lock;
        path_ = path;
        name_ = ":" + std::to_string(number);
      } else {
        if (fd >= 0) close(fd);
        unlink(lock.c_str());
      }
    }
    if (listener_ < 0) return;
    taker_ = std::thread([this] {
      for (;;) {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) return;  // the listener was shut down
        held_.push_back(connection);
      }
    });
  }
  ~SilentXServer() {
    if (listener_ < 0) return;
    shutdown(listener_, SHUT_RDWR);
    taker_.join();
    close(listener_);
    for (int connection : held_) close(connection);
    unlink(path_.c_str());
    unlink(lock_.c_str());
  }
  SilentXServer(const SilentXServer&) = delete;
  SilentXServer& operator=(const SilentXServer&) = delete;

  const std::string& name() const { return name_; }  // empty: none could be made

 private:
  int listener_ = -1;
  std::string lock_, path_, name_;
  std::thread taker_;
  std::vector<int> held_;  // touched by the taker thread only until it is joined
};

}  // namespace qp::testing
