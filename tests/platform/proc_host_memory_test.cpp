// The /proc/meminfo stand-in of the host-memory port: a written file with
// exact figures, and this machine's own.
#include "platform/linux/proc_host_memory.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "commands/memory.hpp"

namespace fs = std::filesystem;
using qp::platform::linux_stand_in::counters_from_meminfo;
using qp::platform::linux_stand_in::parse_meminfo;
using qp::platform::linux_stand_in::ProcHostMemory;

namespace {

// Checks how memory size and use are worked out from meminfo text. parse_meminfo turns the kB
// lines into optional byte figures, counters_from_meminfo turns those into page counts, and
// get_memory combines what ProcHostMemory supplies into used and total bytes. The first tests pass
// strings with known figures, the next ones name a written or a missing path, and the last two
// read the running machine and compare with sysconf and /proc/meminfo. Unevictable and Mlocked
// differ in this text, so a result shows which of them was counted.
constexpr const char* kMeminfo =
    "MemTotal:       16314060 kB\n"
    "MemFree:         1024000 kB\n"
    "Cached:          4000000 kB\n"
    "AnonPages:       6000000 kB\n"
    "Mlocked:              64 kB\n"
    "Unevictable:        4096 kB\n"
    "Zswap:             40960 kB\n"
    "HugePages_Total:       0\n";

TEST(ProcHostMemory, ReadsTheFiguresThatStandForTheCounters) {
  const auto figures = parse_meminfo(kMeminfo);
  EXPECT_EQ(figures.mem_total, 16314060ull * 1024);
  EXPECT_EQ(figures.anon_pages, 6000000ull * 1024);
  EXPECT_EQ(figures.unevictable, 4096ull * 1024);
  EXPECT_EQ(figures.mlocked, 64ull * 1024);
  EXPECT_EQ(figures.zswap, 40960ull * 1024);

  const auto counters = counters_from_meminfo(figures, 4096);
  // 6000000 kB at 4 kB a page is 1500000 pages. The wired count comes from Unevictable alone, 4096
  // / 4 = 1024; adding Mlocked would make it 1040.
  EXPECT_EQ(counters.internal_page_count, 1500000u);
  EXPECT_EQ(counters.wire_count, 1024u);
  EXPECT_EQ(counters.compressor_page_count, 10240u);
  EXPECT_EQ(counters.purgeable_count, 0u);
}

TEST(ProcHostMemory, AbsentLinesCountAsZeroAndMlockedStandsInForUnevictable) {
  // Without an Unevictable line the wired count falls back to Mlocked, 8 kB or 2 pages. The
  // missing Zswap line gives 0 pages instead of a failure.
  const auto counters = counters_from_meminfo(
      parse_meminfo("MemTotal: 8 kB\nAnonPages: 16 kB\nMlocked: 8 kB\n"), 4096);
  EXPECT_EQ(counters.internal_page_count, 4u);
  EXPECT_EQ(counters.wire_count, 2u);
  EXPECT_EQ(counters.compressor_page_count, 0u);
}

TEST(ProcHostMemory, MalformedFiguresAreIgnored) {
  // One line for each fault: a word in place of the number, a unit other than kB, and no value.
  // The figure stays empty, which keeps it distinct from a real zero.
  const auto figures = parse_meminfo("MemTotal: lots kB\nAnonPages: 12 MB\nZswap:\n");
  EXPECT_FALSE(figures.mem_total.has_value());
  EXPECT_FALSE(figures.anon_pages.has_value());
  EXPECT_FALSE(figures.zswap.has_value());
}

TEST(ProcHostMemory, WrittenFileGivesTheMemoryFigures) {
  const fs::path path = fs::temp_directory_path() / ("qp-meminfo-" + std::to_string(getpid()));
  // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
  // closed before the file is read.
  std::ofstream(path) << kMeminfo;
  ProcHostMemory memory(path.string());
  EXPECT_EQ(memory.memsize(), 16314060ull * 1024);
  auto usage = qp::get_memory(memory);
  // Removed ahead of the ASSERT, which would otherwise leave the test early and the file behind.
  fs::remove(path);
  ASSERT_TRUE(usage.has_value());
  const std::uint64_t page = memory.page_size();
  // Each figure is cut to whole pages before the sum. With 4096-byte pages that is 1500000 + 1024
  // + 10240 = 1511264 pages.
  const std::uint64_t pages =
      6000000ull * 1024 / page + 4096ull * 1024 / page + 40960ull * 1024 / page;
  EXPECT_EQ(usage->used, pages * page);
  EXPECT_EQ(usage->total, 16314060ull * 1024);
}

TEST(ProcHostMemory, MissingFileFailsBothReadings) {
  ProcHostMemory memory("/nonexistent/meminfo");
  EXPECT_FALSE(memory.memsize().has_value());
  EXPECT_FALSE(memory.vm_statistics().has_value());
  auto usage = qp::get_memory(memory);
  ASSERT_FALSE(usage.has_value());
  // Both readings fail here, and the error names the memory size.
  EXPECT_EQ(qp::fmt_command_error(usage.error()), "hw.memsize unavailable");
}

TEST(ProcHostMemory, ThisMachineReportsPlausibleFigures) {
  ProcHostMemory memory;
  auto usage = qp::get_memory(memory);
  ASSERT_TRUE(usage.has_value());
  const long phys_pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 on failure, which the casts below would turn into a huge unsigned total.
  ASSERT_GT(phys_pages, 0);
  // MemTotal is the physical memory the kernel manages.
  EXPECT_EQ(usage->total,
            static_cast<std::uint64_t>(phys_pages) * static_cast<std::uint64_t>(page_size));
  EXPECT_GT(usage->used, 0u);  // this very process has anonymous pages
  EXPECT_LE(usage->used, usage->total);
  EXPECT_EQ(memory.page_size(), static_cast<std::uint64_t>(page_size));
}

// The figure in use is never more than the total because it is capped there;
// on a running machine it must come out below the total uncapped, and agree
// with the kernel's own figures read just before and just after.
TEST(ProcHostMemory, ThisMachineUsesWhatTheKernelReportsAsAnonymousLockedAndCompressed) {
  const auto kernel_figure = [] {
    std::ifstream meminfo("/proc/meminfo");
    std::uint64_t sum_kib = 0;
    std::string key;
    std::uint64_t value = 0;
    std::string unit;
    while (meminfo >> key >> value) {
      if (key == "AnonPages:" || key == "Unevictable:" || key == "Zswap:") sum_kib += value;
      // Drops the rest of the line, be it a unit or nothing, so a line without kB cannot shift the
      // next key.
      std::getline(meminfo, unit);
    }
    return sum_kib * 1024;
  };
  ProcHostMemory memory;
  const std::uint64_t before = kernel_figure();
  auto usage = qp::get_memory(memory);
  const std::uint64_t after = kernel_figure();
  ASSERT_TRUE(usage.has_value());
  // Pages are counted whole, and the machine moves on between the readings.
  const std::uint64_t slack = 16u << 20;
  // The slack is added to the used figure because subtracting it from a smaller unsigned reading
  // would wrap around.
  EXPECT_GE(usage->used + slack, std::min(before, after));
  EXPECT_LE(usage->used, std::max(before, after) + slack);
  EXPECT_LT(std::max(before, after), usage->total) << "the cap would hide a wrong figure";
}

}  // namespace
