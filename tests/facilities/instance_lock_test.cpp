// One running copy per data folder: the lock file's place, the lock held
// against other holders, its release when the holder ends, and the pipe on
// which later starts ask the holder to show itself.
#include "shell/facilities/instance_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/facilities/app_dirs.hpp"
#include "support/fifo_watchdog.hpp"
#include "support/scoped_env.hpp"
#include "temp_dir.hpp"

extern char** environ;

namespace qp::shell::facilities {
namespace {

using qp::testing::ScopedEnv;
using test::TempDir;

// Beside the store it protects: a copy started without the runtime folder (from
// su -, ssh or cron), or with another cache folder, finds the same lock.
TEST(InstanceLock, TheLockFileLivesInTheDataFolderWhateverTheRuntimeAndCacheFolders) {
  const struct {
    const char* data;
    const char* runtime;
    const char* cache;
    const char* expected;
  } cases[] = {
      {"/home/u/.local/share", "/run/user/1000", "/home/u/.cache",
       "/home/u/.local/share/fun.quibblepad.app/instance.lock"},
      {"/home/u/.local/share", nullptr, "/tmp/elsewhere",
       "/home/u/.local/share/fun.quibblepad.app/instance.lock"},
      {nullptr, nullptr, nullptr, "/home/u/.local/share/fun.quibblepad.app/instance.lock"},
      {"data", "/run/user/1000", nullptr, "/home/u/.local/share/fun.quibblepad.app/instance.lock"},
      {"/srv/qp", "/run/user/1000", nullptr, "/srv/qp/fun.quibblepad.app/instance.lock"},
  };
  ScopedEnv home("HOME", "/home/u");
  for (const auto& c : cases) {
    ScopedEnv data("XDG_DATA_HOME", c.data);
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
    ScopedEnv cache("XDG_CACHE_HOME", c.cache);
    EXPECT_EQ(instance_lock_path("fun.quibblepad.app"), c.expected)
        << (c.data ? c.data : "(unset)") << " " << (c.runtime ? c.runtime : "(unset)");
  }
  // The store's own folder.
  ScopedEnv data("XDG_DATA_HOME", "/srv/qp");
  EXPECT_EQ(instance_lock_path("fun.quibblepad.app").parent_path(), app_data_dir());
  EXPECT_EQ(hand_over_path(instance_lock_path("fun.quibblepad.app")),
            "/srv/qp/fun.quibblepad.app/instance.pipe");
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

TEST(InstanceLock, ALaterStartAsksTheHolderToShowItself) {
  TempDir dir;
  const auto file = dir.path() / "data" / "instance.lock";
  auto holder = InstanceLock::acquire(file);
  ASSERT_TRUE(holder) << holder.error().message;
  ASSERT_GE(holder->hand_over_fd(), 0) << holder->hand_over_problem();
  EXPECT_EQ(holder->take_requests(), 0u) << "nothing asked yet";
  for (const std::size_t asks : {1u, 3u}) {
    for (std::size_t ask = 0; ask < asks; ++ask) {
      const auto asked = ask_holder_to_show(file);
      EXPECT_TRUE(asked) << asked.error();
    }
    EXPECT_EQ(holder->take_requests(), asks);
    EXPECT_EQ(holder->take_requests(), 0u) << "each ask is taken once";
  }
  // A second start that finds the lock held leaves the holder's pipe as it was.
  ASSERT_FALSE(InstanceLock::acquire(file));
  ASSERT_TRUE(ask_holder_to_show(file));
  EXPECT_EQ(holder->take_requests(), 1u);
}

TEST(InstanceLock, WhatIsNoAskIsIgnored) {
  TempDir dir;
  const auto file = dir.path() / "instance.lock";
  auto holder = InstanceLock::acquire(file);
  ASSERT_TRUE(holder && holder->hand_over_fd() >= 0);
  const int writer = ::open(hand_over_path(file).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string noise = "shows\nshow\nhello\nshow";
  ASSERT_EQ(::write(writer, noise.data(), noise.size()), static_cast<ssize_t>(noise.size()));
  ::close(writer);
  EXPECT_EQ(holder->take_requests(), 1u);
}

TEST(InstanceLock, NobodyToAskIsAnError) {
  TempDir dir;
  const auto file = dir.path() / "instance.lock";
  {
    auto holder = InstanceLock::acquire(file);
    ASSERT_TRUE(holder);
  }
  // The pipe a holder that ended left behind has no reader.
  ASSERT_TRUE(std::filesystem::exists(hand_over_path(file)));
  const auto unheard = ask_holder_to_show(file);
  ASSERT_FALSE(unheard);
  EXPECT_EQ(unheard.error(), "nothing listens on " + hand_over_path(file).string());
  // The next holder takes the pipe over and hears what comes from then on.
  auto next = InstanceLock::acquire(file);
  ASSERT_TRUE(next && next->hand_over_fd() >= 0);
  ASSERT_TRUE(ask_holder_to_show(file));
  EXPECT_EQ(next->take_requests(), 1u);
}

// A plain file or a folder in the pipe's place is never written to, and the
// lock is still taken (later starts then cannot ask, and say why).
TEST(InstanceLock, SomethingElseInThePipesPlaceIsNotAPipe) {
  TempDir dir;
  const auto file = dir.path() / "instance.lock";
  const auto pipe = hand_over_path(file);
  for (const bool folder : {false, true}) {
    std::filesystem::remove_all(pipe);
    if (folder) {
      std::filesystem::create_directory(pipe);
    } else {
      test::write_text(pipe, "keep");
    }
    const auto asked = ask_holder_to_show(file);
    ASSERT_FALSE(asked) << folder;
    EXPECT_NE(asked.error().find(pipe.string()), std::string::npos) << asked.error();
    auto holder = InstanceLock::acquire(file);
    ASSERT_TRUE(holder) << folder;
    EXPECT_LT(holder->hand_over_fd(), 0) << folder;
    EXPECT_NE(holder->hand_over_problem().find(pipe.string()), std::string::npos)
        << holder->hand_over_problem();
    EXPECT_EQ(holder->take_requests(), 0u);
    if (!folder) {
      EXPECT_EQ(test::read_text(pipe), "keep");
    }
  }
}

}  // namespace
}  // namespace qp::shell::facilities
