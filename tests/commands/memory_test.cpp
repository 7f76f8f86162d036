// Memory figures from the host statistics, with a double of the port.
#include "commands/memory.hpp"

#include <gtest/gtest.h>

namespace qp {
namespace {

// Checks the used and total memory figures. used_bytes is tested directly as plain arithmetic on
// page counters, while get_memory is given this double of the port. Its public fields let a test
// choose each answer or take it away, and its call counts show how far get_memory went before it
// failed.
class FakeHostMemory final : public platform::HostMemory {
 public:
  std::optional<std::uint64_t> memsize() override {
    ++memsize_calls;
    return total;
  }
  std::optional<platform::VmPageCounters> vm_statistics() override {
    ++statistics_calls;
    return counters;
  }
  std::uint64_t page_size() override { return page; }

  std::optional<std::uint64_t> total = 16ull << 30;
  std::optional<platform::VmPageCounters> counters = platform::VmPageCounters{};
  std::uint64_t page = 16384;
  int memsize_calls = 0;
  int statistics_calls = 0;
};

// All four arguments have the same type, so swapping two still compiles; keep to the order
// internal, purgeable, wired, compressor.
platform::VmPageCounters counters(std::uint32_t internal, std::uint32_t purgeable,
                                  std::uint32_t wired, std::uint32_t compressor) {
  platform::VmPageCounters c;
  c.internal_page_count = internal;
  c.purgeable_count = purgeable;
  c.wire_count = wired;
  c.compressor_page_count = compressor;
  return c;
}

TEST(MemoryFigures, UsedIsAnonymousMinusPurgeablePlusWiredPlusCompressor) {
  struct Case {
    const char* name;
    platform::VmPageCounters counters;
    std::uint64_t page;
    std::uint64_t total;
    std::uint64_t used;
  };
  // The typical row is 100,000 - 5,000 + 200,000 + 50,000 = 345,000 pages of 16,384 bytes, or
  // 5,652,480,000. In the next, 100,000 - 120,000 must stop at 0, leaving 250,000 pages. The third
  // row's page sum already exceeds 32 bits, and the fourth's product exceeds 64, so both must end
  // at the total and not wrap.
  const Case cases[] = {
      {"typical", counters(100'000, 5'000, 200'000, 50'000), 16384, 16ull << 30, 5'652'480'000},
      {"purgeable above internal saturates", counters(100'000, 120'000, 200'000, 50'000), 16384,
       16ull << 30, 250'000ull * 16384},
      {"above total is capped", counters(4'000'000'000u, 0, 4'000'000'000u, 0), 16384, 8ull << 30,
       8ull << 30},
      {"all maximal does not wrap", counters(0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0xFFFFFFFFu),
       0xFFFFFFFFFFFFull, ~0ull, ~0ull},
      {"nothing in use", counters(0, 0, 0, 0), 4096, 1ull << 30, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(used_bytes(c.counters, c.page, c.total), c.used) << c.name;
  }
}

TEST(MemoryFigures, GetMemoryReturnsUsedAndTotalInThatKeyOrder) {
  FakeHostMemory memory;
  memory.counters = counters(100'000, 5'000, 200'000, 50'000);
  auto usage = get_memory(memory);
  ASSERT_TRUE(usage.has_value());
  EXPECT_EQ(*usage, (MemoryUsage{5'652'480'000, 16ull << 30}));
  // Sorted by name, total would come before used; comparing the text holds the order.
  EXPECT_EQ(usage->to_json().dump(), R"({"used":5652480000,"total":17179869184})");
}

TEST(MemoryFigures, MissingOrZeroMemsizeFailsBeforeTheStatistics) {
  // A zero total must fail like a missing one, since capping at it would report no memory in use.
  for (std::optional<std::uint64_t> total :
       {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(0)}) {
    FakeHostMemory memory;
    memory.total = total;
    auto usage = get_memory(memory);
    ASSERT_FALSE(usage.has_value());
    EXPECT_EQ(fmt_command_error(usage.error()), "hw.memsize unavailable");
    EXPECT_EQ(memory.statistics_calls, 0);
  }
}

TEST(MemoryFigures, FailingStatisticsIsAPlatformError) {
  FakeHostMemory memory;
  // The total keeps its default, so the call gets past the memsize check and fails on the counters
  // alone.
  memory.counters.reset();
  auto usage = get_memory(memory);
  ASSERT_FALSE(usage.has_value());
  EXPECT_EQ(command_error_kind(usage.error()), "platform");
  EXPECT_EQ(fmt_command_error(usage.error()), "host_statistics64 failed");
}

}  // namespace
}  // namespace qp
