// A host-memory double: 8 GiB of 4096-byte pages, 1000 of them the
// program's own and 24 wired.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/host_memory.hpp"

namespace qp::doubles {

class FixedMemory final : public platform::HostMemory {
 public:
  std::optional<std::uint64_t> memsize() override { return 8ull << 30; }
  std::optional<platform::VmPageCounters> vm_statistics() override {
    platform::VmPageCounters counters;
    counters.internal_page_count = 1000;
    counters.wire_count = 24;
    return counters;
  }
  std::uint64_t page_size() override { return 4096; }
};

}  // namespace qp::doubles
