// Standard error of the whole process, sent to a temporary file for the life
// of the guard so that a test can read (and wait for) what was written.
#pragma once

#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>
#include <string_view>

#include "support/wait_until.hpp"

namespace qp::testing {

class CapturedStderr {
 public:
  CapturedStderr() {
    std::cerr.flush();
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    file_ = std::tmpfile();
    if (saved_ >= 0 && file_ != nullptr) ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~CapturedStderr() {
    std::cerr.flush();
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
    if (file_ != nullptr) std::fclose(file_);
  }
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;

  // Everything written so far.
  std::string text() const {
    std::cerr.flush();
    std::fflush(stderr);
    std::string out;
    if (file_ == nullptr) return out;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
      const ssize_t n = ::pread(::fileno(file_), buffer, sizeof buffer, offset);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
      offset += n;
    }
    return out;
  }

  // Waits until `needle` has been written, or `timeout` has passed.
  bool wait_for(std::string_view needle, std::chrono::milliseconds timeout = kHangLimit) const {
    return wait_until([&] { return text().find(needle) != std::string::npos; }, timeout);
  }

 private:
  int saved_ = -1;
  std::FILE* file_ = nullptr;
};

}  // namespace qp::testing
