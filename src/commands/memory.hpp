// Memory figures: installed memory and the part in use (anonymous pages that
// are not purgeable, wired pages and the pages held by the compressor).
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>

#include "errors/command_error.hpp"
#include "platform/host_memory.hpp"

namespace qp {

struct MemoryUsage {
  std::uint64_t used = 0;   // bytes, never more than total
  std::uint64_t total = 0;  // bytes
  friend bool operator==(const MemoryUsage&, const MemoryUsage&) = default;

  // {"used": …, "total": …}
  nlohmann::ordered_json to_json() const;
};

std::expected<MemoryUsage, CommandError> get_memory(platform::HostMemory& memory);

// The bytes in use for these counters, lowered to `total` when larger.
std::uint64_t used_bytes(const platform::VmPageCounters& counters, std::uint64_t page_size,
                         std::uint64_t total);

}  // namespace qp
