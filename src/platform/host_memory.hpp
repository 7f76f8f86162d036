// Host memory statistics: sysctl "hw.memsize", host_statistics64 with
// HOST_VM_INFO64 and vm_page_size.
#pragma once

#include <cstdint>
#include <optional>

namespace qp::platform {

// The four page counters of the 64-bit VM statistics record that the memory
// figures are made of.
struct VmPageCounters {
  std::uint32_t wire_count = 0;
  std::uint32_t purgeable_count = 0;
  std::uint32_t compressor_page_count = 0;
  std::uint32_t internal_page_count = 0;
  friend bool operator==(const VmPageCounters&, const VmPageCounters&) = default;
};

class HostMemory {
 public:
  virtual ~HostMemory() = default;

  // hw.memsize in bytes; nothing when the call fails (0 is passed through).
  virtual std::optional<std::uint64_t> memsize() = 0;
  // The counters; nothing when host_statistics64 returns an error.
  virtual std::optional<VmPageCounters> vm_statistics() = 0;
  // vm_page_size: bytes per page.
  virtual std::uint64_t page_size() = 0;
};

}  // namespace qp::platform
