/*
 * Starts a program with posix_spawnp and returns its pid, or an error text when it cannot be
 * started, while a detached thread waits for the child so that it leaves no zombie.
 */
#include "shell/facilities/spawn_detached.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace qp::shell::facilities {

std::expected<int, std::string> spawn_detached(const std::string& program,
                                               const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The casts are there because argv takes char*; the pointers borrow from `program` and
  // `arguments`, which outlive the spawn call.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  // Blocked and ignored signals would otherwise pass to the new program; the empty mask and the
  // full default set undo both.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error number instead of setting errno.
  if (error != 0) {
    return std::unexpected("cannot start " + program + ": " + std::strerror(error));
  }
  std::thread([pid] {
    int status = 0;
    // A signal may interrupt the wait, so EINTR repeats it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return pid;
}

}  // namespace qp::shell::facilities
