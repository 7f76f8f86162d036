// One running copy per user: the lock file's place, the lock held against
// other holders, and its release when the holder ends.
#include "shell/facilities/instance_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/fifo_watchdog.hpp"
#include "support/scoped_env.hpp"
#include "temp_dir.hpp"

extern char** environ;

namespace qp::shell::facilities {
namespace {

using qp::testing::ScopedEnv;
using test::TempDir;

TEST(InstanceLock, TheLockFileLivesInTheRuntimeFolderOrElseInTheCacheFolder) {
  const struct {
    const char* runtime;
    const char* cache;
    const char* expected;
  } cases[] = {
      {"/run/user/1000", "/home/u/.cache", "/run/user/1000/fun.quibblepad.app.lock"},
      {nullptr, "/home/u/.cache", "/home/u/.cache/fun.quibblepad.app.lock"},
      {"", "/home/u/.cache", "/home/u/.cache/fun.quibblepad.app.lock"},
      {"run/user", "/home/u/.cache", "/home/u/.cache/fun.quibblepad.app.lock"},
  };
  for (const auto& c : cases) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
    ScopedEnv cache("XDG_CACHE_HOME", c.cache);
    EXPECT_EQ(instance_lock_path("fun.quibblepad.app"), c.expected)
        << (c.runtime ? c.runtime : "(unset)");
  }
}

TEST(InstanceLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  TempDir dir;
  const auto file = dir.path() / "missing-folder" / "app.lock";
  std::optional<InstanceLock> first;
  {
    auto got = InstanceLock::acquire(file);
    ASSERT_TRUE(got) << got.error().message;
    first.emplace(std::move(*got));
  }
  auto second = InstanceLock::acquire(file);
  ASSERT_FALSE(second);
  EXPECT_TRUE(second.error().held_elsewhere);
  EXPECT_EQ(second.error().message,
            "process " + std::to_string(getpid()) + " holds " + file.string());
  first.reset();
  EXPECT_TRUE(InstanceLock::acquire(file));
}

TEST(InstanceLock, AFolderThatCannotHoldTheFileIsAnErrorNotAHolder) {
  TempDir dir;
  const auto blocker = dir.path() / "plain-file";
  test::write_text(blocker, "x");
  auto got = InstanceLock::acquire(blocker / "app.lock");
  ASSERT_FALSE(got);
  EXPECT_FALSE(got.error().held_elsewhere);
  EXPECT_NE(got.error().message.find("cannot open"), std::string::npos) << got.error().message;
}

TEST(InstanceLock, ANamedPipeInPlaceOfTheLockFileIsAnErrorNotALock) {
  TempDir dir;
  const auto file = dir.path() / "app.lock";
  qp::testing::make_fifo(file);
  auto got = qp::testing::without_waiting_on(file, [&] { return InstanceLock::acquire(file); });
  ASSERT_FALSE(got);
  EXPECT_FALSE(got.error().held_elsewhere);
  EXPECT_EQ(got.error().message, file.string() + " is not a regular file");
}

// A holder in another process: the lock is its until it is killed.
TEST(InstanceLock, TheKernelReleasesTheLockOfAKilledHolder) {
  TempDir dir;
  const auto file = dir.path() / "app.lock";
  const std::string script = "exec 9>>'" + file.string() + "' && flock 9 && exec sleep 60";
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  pid_t holder = 0;
  ASSERT_EQ(posix_spawn(&holder, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ),
            0);
  // Wait until the child holds it (a condition, polled).
  bool held = false;
  for (int i = 0; i < 500 && !held; ++i) {
    auto got = InstanceLock::acquire(file);
    held = !got && got.error().held_elsewhere;
    if (!held) usleep(10'000);
  }
  ASSERT_TRUE(held) << "the child never took the lock";
  // flock(1) shares the locked file with the shell until it exits; the shell
  // becomes sleep only after that, so from then on the holder alone keeps it.
  const auto comm = "/proc/" + std::to_string(holder) + "/comm";
  bool sleeping = false;
  for (int i = 0; i < 500 && !sleeping; ++i) {
    std::ifstream in(comm);
    std::string name;
    sleeping = std::getline(in, name) && name == "sleep";
    if (!sleeping) usleep(10'000);
  }
  ASSERT_TRUE(sleeping) << "the child never became sleep";
  kill(holder, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(InstanceLock::acquire(file));
}

// A program started while the lock is held must not keep it after the holder ends.
TEST(InstanceLock, AStartedProgramDoesNotInheritTheLock) {
  TempDir dir;
  const auto file = dir.path() / "app.lock";
  auto lock = InstanceLock::acquire(file);
  ASSERT_TRUE(lock);
  const char* argv[] = {"/bin/sleep", "60", nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, "/bin/sleep", nullptr, nullptr, const_cast<char**>(argv), environ),
            0);
  lock = std::unexpected(InstanceLockError{});  // the holder lets go; the child still runs
  const auto again = InstanceLock::acquire(file);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(again) << again.error().message;
}

}  // namespace
}  // namespace qp::shell::facilities
