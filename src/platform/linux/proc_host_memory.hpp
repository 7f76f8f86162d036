// Host memory statistics read from /proc/meminfo (the machine's own, or a
// written file in tests) and sysconf.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host_memory.hpp"

namespace qp::platform::linux_stand_in {

// The figures of /proc/meminfo the stand-in reads, in bytes; a line that is
// absent reads as nothing.
struct MeminfoFigures {
  std::optional<std::uint64_t> mem_total;
  std::optional<std::uint64_t> anon_pages;
  std::optional<std::uint64_t> unevictable;
  std::optional<std::uint64_t> mlocked;
  std::optional<std::uint64_t> zswap;
};
MeminfoFigures parse_meminfo(std::string_view text);

// The page counters that stand for the VM statistics, for pages of `page_size` bytes.
VmPageCounters counters_from_meminfo(const MeminfoFigures& figures, std::uint64_t page_size);

class ProcHostMemory final : public HostMemory {
 public:
  explicit ProcHostMemory(std::string meminfo_path = "/proc/meminfo");

  std::optional<std::uint64_t> memsize() override;
  std::optional<VmPageCounters> vm_statistics() override;
  std::uint64_t page_size() override;

 private:
  std::string meminfo_path_;
};

}  // namespace qp::platform::linux_stand_in
