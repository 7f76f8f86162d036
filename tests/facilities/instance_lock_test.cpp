// One running copy per data folder: the lock file's place, the lock held
// against other holders, its release when the holder ends, and the pipe on
// which later starts ask the holder to show itself.
#include "shell/facilities/instance_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/facilities/app_dirs.hpp"
#include "support/fifo_watchdog.hpp"
#include "support/scoped_env.hpp"
#include "support/test_daemons.hpp"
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

// A later start in a thread of its own: it waits for the holder's answer, by
// default for longer than a busy machine makes it wait.
class Asker {
 public:
  explicit Asker(const std::filesystem::path& lock_file,
                 std::chrono::milliseconds limit = qp::testing::kHangLimit)
      : asked_(std::async(std::launch::async,
                          [lock_file, limit] { return ask_holder_to_show(lock_file, limit); })) {}
  std::expected<void, AskFailure> outcome() { return asked_.get(); }

 private:
  std::future<std::expected<void, AskFailure>> asked_;
};

// The holder's loop: waits for asks on its pipe, then shows itself and answers.
std::size_t serve(InstanceLock& holder, std::size_t expected_asks) {
  std::size_t asks = 0;
  qp::testing::wait_until([&] {
    pollfd readable{holder.hand_over_fd(), POLLIN, 0};
    ::poll(&readable, 1, 20);
    auto requests = holder.take_requests();
    asks += requests.asks;
    InstanceLock::answer(requests);
    return asks >= expected_asks;
  });
  return asks;
}

std::vector<std::string> answer_pipes_left(const std::filesystem::path& folder) {
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const auto name = entry.path().filename().string();
    if (name.starts_with("instance.answer.")) left.push_back(name);
  }
  return left;
}

TEST(InstanceLock, ALaterStartAsksTheHolderToShowItselfAndHearsThatItDid) {
  TempDir dir;
  const auto file = dir.path() / "data" / "instance.lock";
  auto holder = InstanceLock::acquire(file);
  ASSERT_TRUE(holder) << holder.error().message;
  ASSERT_GE(holder->hand_over_fd(), 0) << holder->hand_over_problem();
  EXPECT_EQ(holder->take_requests().asks, 0u) << "nothing asked yet";
  for (const std::size_t asks : {1u, 3u}) {
    std::vector<std::unique_ptr<Asker>> askers;
    for (std::size_t ask = 0; ask < asks; ++ask) askers.push_back(std::make_unique<Asker>(file));
    EXPECT_EQ(serve(*holder, asks), asks);
    for (auto& asker : askers) {
      const auto asked = asker->outcome();
      EXPECT_TRUE(asked) << asked.error().message;
    }
    EXPECT_EQ(holder->take_requests().asks, 0u) << "each ask is taken once";
  }
  EXPECT_EQ(answer_pipes_left(file.parent_path()), std::vector<std::string>{});
  // A second start that finds the lock held leaves the holder's pipe as it was.
  ASSERT_FALSE(InstanceLock::acquire(file));
  EXPECT_FALSE(holder->keep_hand_over());
  Asker asker(file);
  EXPECT_EQ(serve(*holder, 1), 1u);
  EXPECT_TRUE(asker.outcome());
}

// A stopped or hung holder: the ask is written, and no answer comes.
TEST(InstanceLock, AHolderThatDoesNotAnswerIsUnansweredAndItsAskIsDroppedLater) {
  TempDir dir;
  const auto file = dir.path() / "instance.lock";
  auto holder = InstanceLock::acquire(file);
  ASSERT_TRUE(holder && holder->hand_over_fd() >= 0);
  const auto asked = ask_holder_to_show(file, std::chrono::milliseconds(300));
  ASSERT_FALSE(asked);
  EXPECT_EQ(asked.error().kind, AskFailure::Kind::Unanswered);
  EXPECT_EQ(asked.error().message, "it did not answer within 300 ms");
  EXPECT_EQ(answer_pipes_left(dir.path()), std::vector<std::string>{});
  // Woken up, the holder finds an ask whose asker has given up: it is none.
  EXPECT_EQ(holder->take_requests().asks, 0u);
}

TEST(InstanceLock, WhatIsNoAskIsIgnored) {
  TempDir dir;
  const auto file = dir.path() / "instance.lock";
  auto holder = InstanceLock::acquire(file);
  ASSERT_TRUE(holder && holder->hand_over_fd() >= 0);
  // Answer pipes are named by later starts in the data folder, and nowhere else.
  const auto outside = dir.path() / "outside";
  std::filesystem::create_directory(outside);
  qp::testing::make_fifo(outside / "instance.answer.1-a");
  const int reader =
      ::open((outside / "instance.answer.1-a").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int writer = ::open(hand_over_path(file).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string noise =
      "shows\nshow\nhello\nshow outside/instance.answer.1-a\nshow ../outside/instance.answer.1-a\n"
      "show instance.answer.\nshow instance.answer.1-gone\nshow";
  ASSERT_EQ(::write(writer, noise.data(), noise.size()), static_cast<ssize_t>(noise.size()));
  ::close(writer);
  auto requests = holder->take_requests();
  EXPECT_EQ(requests.asks, 1u);
  EXPECT_TRUE(requests.answers.empty());
  char byte = 0;
  EXPECT_LT(::read(reader, &byte, 1), 1) << "nothing was written outside the data folder";
  ::close(reader);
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
  const auto unheard = ask_holder_to_show(file, std::chrono::milliseconds(200));
  ASSERT_FALSE(unheard);
  EXPECT_EQ(unheard.error().kind, AskFailure::Kind::Unreachable);
  EXPECT_EQ(unheard.error().message, "nothing listens on " + hand_over_path(file).string());
  // The next holder takes the pipe over and hears what comes from then on.
  auto next = InstanceLock::acquire(file);
  ASSERT_TRUE(next && next->hand_over_fd() >= 0);
  Asker asker(file);
  EXPECT_EQ(serve(*next, 1), 1u);
  EXPECT_TRUE(asker.outcome());
}

// What can stand where the pipe belongs, and what the holder does with it:
// it never follows a link and never loses what a file or folder holds.
struct InTheWay {
  const char* what;
  std::function<void(const std::filesystem::path& pipe, const std::filesystem::path& elsewhere)>
      put;
  const char* repair;
  bool kept_aside;
};

const InTheWay kInTheWay[] = {
    {"a file", [](auto& pipe, auto&) { test::write_text(pipe, "keep"); },
     "moved what was in its place to ", true},
    {"an empty file", [](auto& pipe, auto&) { test::write_text(pipe, ""); },
     "removed an empty file in its place", false},
    {"an empty folder", [](auto& pipe, auto&) { std::filesystem::create_directory(pipe); },
     "removed an empty folder in its place", false},
    {"a folder with a file", [](auto& pipe, auto&) { test::write_text(pipe / "inside", "keep"); },
     "moved what was in its place to ", true},
    {"a link to a pipe elsewhere",
     [](auto& pipe, auto& elsewhere) { std::filesystem::create_symlink(elsewhere, pipe); },
     "removed a link in its place", false},
    {"a dangling link",
     [](auto& pipe, auto& elsewhere) {
       std::filesystem::create_symlink(elsewhere.string() + "-missing", pipe);
     },
     "removed a link in its place", false},
};

// The same before the first start and while the holder runs: a later start
// reaches the holder once it has made its pipe again.
TEST(InstanceLock, WhatIsInThePipesPlaceIsClearedAndThePipeMadeAgain) {
  for (const auto& c : kInTheWay) {
    for (const bool while_held : {false, true}) {
      TempDir dir;
      const auto file = dir.path() / "instance.lock";
      const auto pipe = hand_over_path(file);
      const auto elsewhere = dir.path() / "elsewhere";
      qp::testing::make_fifo(elsewhere);
      std::optional<InstanceLock> holder;
      if (while_held) {
        auto got = InstanceLock::acquire(file);
        ASSERT_TRUE(got && got->hand_over_fd() >= 0);
        holder.emplace(std::move(*got));
        std::filesystem::remove(pipe);
      }
      c.put(pipe, elsewhere);
      if (while_held) {
        ASSERT_TRUE(holder->keep_hand_over()) << c.what;
        EXPECT_FALSE(holder->keep_hand_over()) << c.what << ": made once";
      } else {
        auto got = InstanceLock::acquire(file);
        ASSERT_TRUE(got) << c.what;
        holder.emplace(std::move(*got));
      }
      const std::string where = std::string(c.what) + (while_held ? ", while held" : ", at start");
      ASSERT_GE(holder->hand_over_fd(), 0) << where << ": " << holder->hand_over_problem();
      EXPECT_TRUE(holder->last_repair().starts_with(c.repair))
          << where << ": " << holder->last_repair();
      struct stat info {};
      ASSERT_EQ(::lstat(pipe.c_str(), &info), 0);
      EXPECT_TRUE(S_ISFIFO(info.st_mode)) << where;
      ASSERT_EQ(::lstat(elsewhere.c_str(), &info), 0) << where << ": the link was followed";
      EXPECT_TRUE(S_ISFIFO(info.st_mode)) << where;
      const auto aside = pipe.string() + ".aside-1";
      EXPECT_EQ(std::filesystem::exists(aside), c.kept_aside) << where;
      if (c.kept_aside) {
        const auto kept = std::filesystem::is_directory(aside)
                              ? test::read_text(std::filesystem::path(aside) / "inside")
                              : test::read_text(aside);
        EXPECT_EQ(kept, "keep") << where;
      }
      Asker asker(file);
      EXPECT_EQ(serve(*holder, 1), 1u) << where;
      EXPECT_TRUE(asker.outcome()) << where;
    }
  }
}

// The holder looks again a second later at most; an asker that finds no pipe
// meanwhile waits for it rather than failing at once.
TEST(InstanceLock, AnAskerWaitsForThePipeTheHolderMakesAgain) {
  TempDir dir;
  const auto file = dir.path() / "instance.lock";
  auto holder = InstanceLock::acquire(file);
  ASSERT_TRUE(holder && holder->hand_over_fd() >= 0);
  std::filesystem::remove(hand_over_path(file));
  test::write_text(hand_over_path(file), "");
  Asker asker(file);
  // Its answer pipe is made before it first looks for the hand-over pipe.
  ASSERT_TRUE(qp::testing::wait_until([&] { return !answer_pipes_left(dir.path()).empty(); }));
  ASSERT_TRUE(holder->keep_hand_over());
  EXPECT_EQ(serve(*holder, 1), 1u);
  EXPECT_TRUE(asker.outcome());
}

}  // namespace
}  // namespace qp::shell::facilities
