// The /proc stand-in of the process-information port: against a written /proc
// tree (exact figures) and against this machine's own processes.
#include "platform/linux/proc_process_info.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/worker_thread.hpp"

namespace fs = std::filesystem;
using qp::platform::linux_stand_in::parse_proc_stat;
using qp::platform::linux_stand_in::ProcProcessInfo;
using qp::platform::linux_stand_in::status_field;

namespace {

// Checks what is read about processes from a /proc tree: parent, effective uid, start time,
// footprint, path, thread group and the list of pids. WrittenProc tests lay out small trees with
// this helper, which creates the parent directories first, and with stat_line, then point a
// ProcProcessInfo at that root. Two tests pass text straight to the parsers. The MachineProc tests
// use the default root and compare the answers with system calls, forking children whose exec,
// death and reaping must happen in a fixed order for the checks to mean anything.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Uses the wall clock, because process start times are compared as microseconds since the epoch.
std::uint64_t now_us() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

// The name goes in unescaped, as the kernel writes it, so it may itself contain parentheses and
// blanks. After the parent pid come 17 fixed values, which puts start_ticks at field 22.
std::string stat_line(int pid, const std::string& comm, int ppid, std::uint64_t start_ticks,
                      char state = 'S') {
  // Fields 1..22: pid (comm) state ppid pgrp session tty tpgid flags minflt
  // cminflt majflt cmajflt utime stime cutime cstime priority nice threads
  // itrealvalue starttime, then more.
  return std::to_string(pid) + " (" + comm + ") " + state + " " + std::to_string(ppid) +
         " 1 1 0 -1 4194304 10 0 0 0 1 2 0 0 20 0 1 0 " + std::to_string(start_ticks) +
         " 12345 678 18446744073709551615\n";
}

// Gives each test its own root directory. The pid and the test name in the path keep test
// processes that run at the same time apart.
class WrittenProc : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("qp-proc-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same pid may have left, so that pids a test did not
    // write are absent.
    fs::remove_all(root_);
    // The boot time sits between other lines and has to be found by its key. The start times
    // expected below are counted from 1700000000.
    write(root_ / "stat", "cpu  1 2 3\nintr 5\nbtime 1700000000\nprocesses 99\n");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(WrittenProc, StartTimeIsBootTimePlusTicksAndUidIsTheEffectiveOne) {
  const long hz = sysconf(_SC_CLK_TCK);
  // 42.25 seconds after boot, whatever the tick rate: at 100 ticks a second this is 4225, giving
  // 42 whole seconds and 250000 microseconds.
  const auto ticks = static_cast<std::uint64_t>(hz) * 42 + static_cast<std::uint64_t>(hz) / 4;
  // The name holds a text that looks like the end of the name, a state and a parent. Stopping at
  // the first closing parenthesis would go wrong; the fields start after the last one.
  write(root_ / "321" / "stat", stat_line(321, "my (odd) name) S 9", 77, ticks));
  // The second Uid column is the effective uid. It is the only one that differs, so taking another
  // column shows.
  write(root_ / "321" / "status", "Name:\tx\nUid:\t1000\t1234\t1000\t1000\nRssAnon:\t  300 kB\n");
  ProcProcessInfo info(root_.string());

  auto record = info.bsd_info(321);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->ppid, 77);
  EXPECT_EQ(record->uid, 1234u);
  EXPECT_EQ(record->start_tvsec, 1'700'000'042u);
  EXPECT_EQ(record->start_tvusec, 250'000u);
}

TEST_F(WrittenProc, FootprintIsResidentAnonymousMemoryPlusSwap) {
  // 300 + 20 = 320 kB; the file-backed 999 kB must stay out of the sum.
  write(root_ / "5" / "status",
        "Name:\ta\nRssAnon:\t  300 kB\nRssFile:\t 999 kB\nVmSwap:\t  20 kB\n");
  // A missing swap line counts as zero, while a missing RssAnon line, as for pid 7, means there is
  // no footprint at all.
  write(root_ / "6" / "status", "Name:\tb\nRssAnon:\t  7 kB\n");
  write(root_ / "7" / "status", "Name:\tkthreadd\nUid:\t0\t0\t0\t0\n");
  ProcProcessInfo info(root_.string());

  EXPECT_EQ(info.phys_footprint(5), 320u * 1024);
  EXPECT_EQ(info.phys_footprint(6), 7u * 1024);
  EXPECT_FALSE(info.phys_footprint(7)) << "a kernel thread has no anonymous memory figure";
  EXPECT_FALSE(info.phys_footprint(8)) << "no such process";
}

TEST_F(WrittenProc, LongFilesAreReadWholeAndShortOnesLeaveNothingOfEarlierOnes) {
  // Figures past the first few kilobytes, as in the status of a process with
  // very many supplementary groups.
  std::string groups = "Groups:";
  while (groups.size() < 20'000) groups += "\t" + std::to_string(100000 + groups.size());
  // Both figures come after more than 20000 bytes of groups, so a read that stops at a small
  // buffer's end would miss them.
  write(root_ / "5" / "status", "Name:\tbig\n" + groups + "\nRssAnon:\t  40 kB\nVmSwap:\t  2 kB\n");
  write(root_ / "6" / "status", "Name:\tb\nRssAnon:\t  7 kB\n");
  ProcProcessInfo info(root_.string());

  // Long, short, long on the same reader: the second reading would be 9 kB if the longer file's
  // swap figure were still seen, and the third shows that the short one did not limit later reads.
  EXPECT_EQ(info.phys_footprint(5), 42u * 1024);
  EXPECT_EQ(info.phys_footprint(6), 7u * 1024) << "no swap figure left over from the longer file";
  EXPECT_EQ(info.phys_footprint(5), 42u * 1024);
}

TEST_F(WrittenProc, AWalksReadingTakesTheRecordAndTheFootprintFromTheStatusAlone) {
  const long hz = sysconf(_SC_CLK_TCK);
  // The stat texts say otherwise than the status texts where they can: the
  // walk's reading must not have looked at them.
  write(root_ / "30" / "stat", stat_line(30, "a b) (c", 99, static_cast<std::uint64_t>(hz) * 3));
  write(root_ / "30" / "status",
        "Name:\ta b) (c\nState:\tS (sleeping)\nTgid:\t30\nPid:\t30\nPPid:\t4\n"
        "Uid:\t7\t8\t7\t7\nRssAnon:\t  10 kB\nVmSwap:\t  1 kB\n");
  // The two texts disagree on purpose: ended by stat, idle by status. read_process goes by the
  // status and accepts it, start_time_record goes by the stat and refuses.
  write(root_ / "31" / "stat", stat_line(31, "kworker/0:1", 2, 9, 'Z'));
  write(root_ / "31" / "status",
        "Name:\tkworker/0:1\nState:\tI (idle)\nPPid:\t2\nUid:\t0\t0\t0\t0\n");
  // From here on each status lacks one thing a reading needs: pids 32 and 33 have ended, 34 has no
  // parent, 35 no uid and 36 no state. Pid 37 is never written.
  write(root_ / "32" / "status", "Name:\tgone\nState:\tZ (zombie)\nPPid:\t1\nUid:\t0\t0\t0\t0\n");
  write(root_ / "33" / "status", "Name:\tdead\nState:\tX (dead)\nPPid:\t1\nUid:\t0\t0\t0\t0\n");
  write(root_ / "34" / "status", "Name:\tnoparent\nState:\tR (running)\nUid:\t0\t0\t0\t0\n");
  write(root_ / "35" / "status", "Name:\tnouid\nState:\tR (running)\nPPid:\t1\n");
  write(root_ / "36" / "status", "Name:\tnostate\nPPid:\t1\nUid:\t0\t0\t0\t0\n");
  ProcProcessInfo info(root_.string());

  auto reading = info.read_process(30);
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->info.ppid, 4);
  EXPECT_EQ(reading->info.uid, 8u) << "the effective uid";
  // A caller that wants the start time has to ask for it separately, through start_time_record or
  // bsd_info.
  EXPECT_FALSE(reading->start_read) << "the start time is only in the stat text";
  EXPECT_TRUE(reading->footprint_read);
  EXPECT_EQ(reading->footprint, 11u * 1024);
  EXPECT_EQ(reading->footprint, info.phys_footprint(30));
  EXPECT_EQ(info.bsd_info(30)->start_tvsec, 1'700'000'003u) << "bsd_info reads it";
  auto started = info.start_time_record(30);
  ASSERT_TRUE(started);
  EXPECT_EQ(started->start_tvsec, 1'700'000'003u);
  EXPECT_EQ(started->start_tvusec, 0u);

  auto kernel_thread = info.read_process(31);
  ASSERT_TRUE(kernel_thread) << "its status says it runs; its stat is not read";
  // footprint_read with an empty footprint means the figure was looked for and does not exist, so
  // there is no point in asking again.
  EXPECT_TRUE(kernel_thread->footprint_read);
  EXPECT_FALSE(kernel_thread->footprint) << "a kernel thread has no figure";
  for (int pid : {32, 33, 34, 35, 36, 37}) EXPECT_FALSE(info.read_process(pid)) << pid;

  // The start time alone needs the stat text alone, of a process that runs.
  write(root_ / "38" / "stat", stat_line(38, "stat only", 1, static_cast<std::uint64_t>(hz) * 5));
  // bsd_info needs the uid from the status text as well, so a stat text alone is not enough for
  // it.
  EXPECT_FALSE(info.bsd_info(38));
  ASSERT_TRUE(info.start_time_record(38));
  EXPECT_EQ(info.start_time_record(38)->start_tvsec, 1'700'000'005u);
  EXPECT_FALSE(info.start_time_record(31)) << "its stat says it has ended";
  EXPECT_FALSE(info.start_time_record(32)) << "no stat text";
}

TEST_F(WrittenProc, ListsOnlyNumericEntriesAndCountsWithoutABuffer) {
  // The status files are empty: listing goes by the directory names and not by what the files
  // hold.
  for (int pid : {1, 20, 300}) write(root_ / std::to_string(pid) / "status", "");
  write(root_ / "self" / "status", "");
  write(root_ / "12ab" / "status", "");
  ProcProcessInfo info(root_.string());

  EXPECT_EQ(info.list_all_pids({}), 3);
  std::vector<std::int32_t> buffer(10, 0);
  ASSERT_EQ(info.list_all_pids(buffer), 3);
  buffer.resize(3);
  // Directory entries come in no fixed order, so they are sorted before the comparison.
  std::ranges::sort(buffer);
  EXPECT_EQ(buffer, (std::vector<std::int32_t>{1, 20, 300}));

  std::vector<std::int32_t> small(2, 0);
  // A full buffer looks the same as an exact fit, so a caller needs spare room to know that it has
  // the whole list.
  EXPECT_EQ(info.list_all_pids(small), 2) << "never more than the buffer holds";
}

TEST_F(WrittenProc, IncompleteRecordsGiveNothing) {
  // The stat text ends long before the start time, while the status is usable, so the failure
  // comes from the stat alone.
  write(root_ / "9" / "stat", "9 (short) S 1 1 1\n");
  write(root_ / "9" / "status", "Uid:\t1\t1\t1\t1\n");
  write(root_ / "10" / "stat", stat_line(10, "nouid", 1, 5));
  write(root_ / "10" / "status", "Name:\tnouid\n");
  write(root_ / "11" / "stat", stat_line(11, "ended", 1, 5, 'Z'));
  write(root_ / "11" / "status", "Uid:\t1\t1\t1\t1\n");
  // The counterpart of pid 11 in state R, which shows that the Z state is what makes the other one
  // fail.
  write(root_ / "12" / "stat", stat_line(12, "running", 1, 5, 'R'));
  write(root_ / "12" / "status", "Uid:\t1\t1\t1\t1\n");
  ProcProcessInfo info(root_.string());
  EXPECT_TRUE(info.bsd_info(12));
  EXPECT_FALSE(info.bsd_info(11)) << "a zombie has ended";
  EXPECT_FALSE(info.bsd_info(9));
  EXPECT_FALSE(info.bsd_info(10));
  EXPECT_FALSE(info.bsd_info(0));
  EXPECT_FALSE(info.bsd_info(-4));
}

TEST_F(WrittenProc, AThreadBelongsToItsThreadGroup) {
  write(root_ / "40" / "status", "Name:\tapp\nTgid:\t40\nPid:\t40\n");
  // Thread 41 has its own Pid but the Tgid of 40, and the Tgid is the answer. Without that line,
  // as for 42, the id is not assumed to be its own process.
  write(root_ / "41" / "status", "Name:\tworker\nTgid:\t40\nPid:\t41\n");
  write(root_ / "42" / "status", "Name:\told kernel\n");
  ProcProcessInfo info(root_.string());
  EXPECT_EQ(info.owning_process(40), 40);
  EXPECT_EQ(info.owning_process(41), 40);
  EXPECT_FALSE(info.owning_process(42)) << "no thread group to tell";
  EXPECT_FALSE(info.owning_process(43)) << "no such id";
  EXPECT_FALSE(info.owning_process(0));
}

TEST(ProcStatParsing, CommandNamesWithParenthesesAndBlanks) {
  struct Case {
    std::string text;
    // Empty when the text must be refused.
    std::optional<std::int32_t> ppid;
  };
  // In the second case the first closing parenthesis would give parent 99 instead of 7. The last
  // two texts break off inside the name and before the parent.
  const std::vector<Case> cases = {
      {stat_line(1, "systemd", 0, 5), 0},
      {stat_line(2, "a) S 99 (b", 7, 5), 7},
      {stat_line(3, "tmux: server", 8, 5), 8},
      {"4 (cut", std::nullopt},
      {"5 (x) S", std::nullopt},
  };
  for (const auto& c : cases) {
    auto stat = parse_proc_stat(c.text);
    // Has to be an ASSERT: it makes sure that the expected parent exists before it is dereferenced
    // below.
    ASSERT_EQ(stat.has_value(), c.ppid.has_value()) << c.text;
    if (stat) {
      EXPECT_EQ(stat->ppid, *c.ppid) << c.text;
      EXPECT_EQ(stat->start_ticks, 5u) << c.text;
    }
  }
}

TEST(ProcStatusParsing, FieldsByKeyAndIndex) {
  const std::string status = "Name:\tcat\nUid:\t1000\t1001\t1002\t1003\nVmRSS:\t  12 kB\n";
  EXPECT_EQ(status_field(status, "Uid", 0), 1000u);
  EXPECT_EQ(status_field(status, "Uid", 1), 1001u);
  // The index defaults to the first value, and the number comes back as written, in kB and not in
  // bytes.
  EXPECT_EQ(status_field(status, "VmRSS"), 12u);
  EXPECT_FALSE(status_field(status, "VmSwap"));
  EXPECT_FALSE(status_field(status, "Vm")) << "keys are matched whole";
}

// ---- this machine ----

TEST(MachineProc, OwnProcessMatchesTheSystemCalls) {
  ProcProcessInfo info;
  EXPECT_EQ(info.own_pid(), getpid());
  // This is the real uid, whereas the uid in a record is the effective one; the two differ in a
  // set-user-ID program.
  EXPECT_EQ(info.own_uid(), getuid());

  auto record = info.bsd_info(getpid());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->ppid, getppid());
  EXPECT_EQ(record->uid, geteuid());
  const std::uint64_t started = record->start_tvsec * 1'000'000 + record->start_tvusec;
  EXPECT_LE(started, now_us() + 2'000'000) << "a process cannot start in the future";
  // A value left in seconds would be about a million times too small and fail here.
  EXPECT_GT(started, 1'500'000'000'000'000u) << "start time is in microseconds since the epoch";

  std::array<char, 4096> path{};
  const int length = info.pid_path(getpid(), path);
  ASSERT_GT(length, 0);
  EXPECT_EQ(std::string(path.data()), fs::read_symlink("/proc/self/exe").string());
  // The length returned does not count the terminating zero.
  EXPECT_EQ(static_cast<std::size_t>(length), std::string(path.data()).size());

  auto footprint = info.phys_footprint(getpid());
  ASSERT_TRUE(footprint);
  EXPECT_GT(*footprint, 0u);

  auto reading = info.read_process(getpid());
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->info.ppid, getppid());
  EXPECT_EQ(reading->info.uid, geteuid());
  ASSERT_TRUE(reading->footprint);
  EXPECT_GT(*reading->footprint, 0u);
}

TEST(MachineProc, FootprintGrowsWithMemoryTheProcessDirties) {
  ProcProcessInfo info;
  auto before = info.phys_footprint(getpid());
  ASSERT_TRUE(before);
  std::vector<char> block(64u << 20);
  // Writes one byte in every 4096, so that the pages are really backed by memory. The check below
  // asks for 48 of the 64 MiB, which leaves room for other changes in the footprint.
  for (std::size_t i = 0; i < block.size(); i += 4096) block[i] = static_cast<char>(i);
  auto after = info.phys_footprint(getpid());
  ASSERT_TRUE(after);
  EXPECT_GE(*after, *before + (48u << 20)) << "64 MiB of touched anonymous memory";
  EXPECT_EQ(block[4096], static_cast<char>(4096));
}

// Why a process could not be held; 0 when it was.
int error_of(const std::expected<std::unique_ptr<qp::platform::ProcessHandle>, int>& opened) {
  return opened ? 0 : opened.error();
}

TEST(MachineProc, ChildOfTheTestIsListedWithItsParentStartTimeAndPathAndCanBeKilled) {
  ProcProcessInfo info;
  const std::uint64_t before = now_us();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit ends the child without running the test program's exit
    // handlers or flushing its copied output buffers.
    _exit(127);
  }
  // Wait until the child runs the new program.
  std::string path;
  // Until execl takes effect the child still shows the test program's path. Waits up to 200 times
  // 10 ms, about two seconds; both paths count because /bin may be a link to /usr/bin.
  for (int i = 0; i < 200 && path != "/usr/bin/sleep" && path != "/bin/sleep"; ++i) {
    std::array<char, 4096> buffer{};
    if (info.pid_path(child, buffer) > 0) path = buffer.data();
    usleep(10'000);
  }
  EXPECT_TRUE(path == "/usr/bin/sleep" || path == "/bin/sleep") << path;

  // The first call only counts. The 64 spare places are for processes that start before the second
  // call fills the buffer.
  std::vector<std::int32_t> pids(static_cast<std::size_t>(info.list_all_pids({})) + 64);
  pids.resize(static_cast<std::size_t>(info.list_all_pids(pids)));
  EXPECT_NE(std::ranges::find(pids, child), pids.end());
  EXPECT_NE(std::ranges::find(pids, getpid()), pids.end());

  auto record = info.bsd_info(child);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->ppid, getpid());
  EXPECT_EQ(record->uid, geteuid());
  const std::uint64_t started = record->start_tvsec * 1'000'000 + record->start_tvusec;
  // The boot time is whole seconds and ticks are coarse: allow two seconds.
  EXPECT_GE(started + 2'000'000, before);
  EXPECT_LE(started, now_us() + 2'000'000);
  EXPECT_EQ(info.bsd_info(child), record) << "the start time is stable while the process lives";

  auto held = info.open_process(child);
  ASSERT_TRUE(held);
  auto& process = **held;
  EXPECT_EQ(process.bsd_info(), record);
  std::array<char, 4096> buffer{};
  EXPECT_GT(process.path(buffer), 0);
  EXPECT_EQ(std::string(buffer.data()), path);
  // send_signal gives 0 on success and otherwise the error number itself, as the ESRCH below
  // shows.
  EXPECT_EQ(process.send_signal(SIGKILL), 0);
  int status = 0;
  // Reaps the child, which frees its pid. The checks after this need it to be gone, and the handle
  // must then refuse instead of acting on whatever has that pid.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_FALSE(info.bsd_info(child)) << "a reaped process has no record";
  EXPECT_FALSE(process.bsd_info());
  EXPECT_EQ(process.send_signal(SIGKILL), ESRCH);
  EXPECT_EQ(error_of(info.open_process(child)), ESRCH);
}

// What is read under a pid is the held process's only while it has not
// exited: a zombie still has its pid, yet is no longer the process to end.
TEST(MachineProc, AHeldProcessThatExitedReadsNothing) {
  ProcProcessInfo info;
  const pid_t child = fork();
  if (child == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(child, 0);
  auto held = info.open_process(child);
  ASSERT_TRUE(held);
  auto& process = **held;
  // Shows that the handle could read the child while it lived, so the empty results below come
  // from its exit.
  ASSERT_TRUE(process.bsd_info());
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  siginfo_t exited{};
  // Waits for the exit but leaves the child unreaped because of WNOWAIT. It stays a zombie with
  // its pid in place, the state the next two checks are about.
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &exited, WEXITED | WNOWAIT), 0);
  std::array<char, 4096> buffer{};
  EXPECT_FALSE(process.bsd_info());
  EXPECT_LE(process.path(buffer), 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  // Signal 0 delivers nothing and only asks whether the target exists. A zombie still counts as
  // existing for kill, so this comes after the reaping.
  EXPECT_EQ(process.send_signal(0), ESRCH);
}

TEST(MachineProc, AWorkerThreadBelongsToThisProcess) {
  ProcProcessInfo info;
  const qp::testing::WorkerThread worker;
  const pid_t tid = worker.tid();
  // A main thread's id equals the pid, which would make the next check pass without proving
  // anything.
  EXPECT_NE(tid, getpid());
  EXPECT_EQ(info.owning_process(tid), getpid());
  EXPECT_EQ(info.owning_process(getpid()), getpid());
  // A record therefore does not prove that an id is a process; owning_process has to be compared
  // with the id.
  EXPECT_TRUE(info.bsd_info(tid)) << "a thread has a record of its own, which is the danger";
}

TEST(MachineProc, NeverHoldsProcessGroupsOrEveryProcess) {
  ProcProcessInfo info;
  // To kill, 0 means the caller's own process group and -1 every process it may signal. Opening
  // refuses both, so no handle exists through which such a signal could be sent.
  for (const std::int32_t pid : {0, -1}) {
    EXPECT_EQ(error_of(info.open_process(pid)), ESRCH) << pid;
  }
}

}  // namespace
