// Named pipes put where a file is expected, and a watchdog for work that
// must never wait on one.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <utility>

namespace qp::testing {

inline void make_fifo(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// Runs `work` and gives its result. Work that waits on the pipe at `fifo`
// fails the test instead of hanging it: once `work` has run for a minute
// (far beyond what it needs on any machine), the watchdog opens the pipe's
// other ends (a reader that it drains, and a writer that it closes again),
// which lets a waiting open through and ends a waiting read with nothing.
template <class Work>
auto without_waiting_on(const std::filesystem::path& fifo, Work work) {
  auto running = std::async(std::launch::async, std::move(work));
  if (running.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
    ADD_FAILURE() << "waited on the named pipe " << fifo;
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (running.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
      if (std::chrono::steady_clock::now() > give_up) {
        std::fprintf(stderr, "stuck elsewhere than on %s\n", fifo.c_str());
        std::_Exit(1);
      }
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
      char sink[4096];
      while (reader >= 0 && ::read(reader, sink, sizeof sink) > 0) {
      }
    }
    if (reader >= 0) ::close(reader);
  }
  return running.get();
}

}  // namespace qp::testing
