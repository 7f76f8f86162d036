/*
 * Turns the system's page counters into bytes in use and pairs them with the installed total. A
 * missing or zero total, or missing counters, ends get_memory with an error before any arithmetic.
 */
#include "commands/memory.hpp"

#include <limits>

namespace qp {

namespace {

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  // Dividing first detects an overflow without causing one; used_bytes then lowers the maximum to
  // the total.
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return a * b;
}

}  // namespace

nlohmann::ordered_json MemoryUsage::to_json() const {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["used"] = used;
  object["total"] = total;
  return object;
}

std::uint64_t used_bytes(const platform::VmPageCounters& counters, std::uint64_t page_size,
                         std::uint64_t total) {
  const std::uint64_t internal = counters.internal_page_count;
  const std::uint64_t purgeable = counters.purgeable_count;
  // Unsigned subtraction would wrap if purgeable exceeded internal. With 100 internal, 30
  // purgeable, 50 wired and 20 compressor pages, the sum is 140 pages.
  const std::uint64_t anonymous = internal > purgeable ? internal - purgeable : 0;
  const std::uint64_t pages = anonymous + counters.wire_count + counters.compressor_page_count;
  const std::uint64_t used = saturating_mul(pages, page_size);
  return used > total ? total : used;
}

std::expected<MemoryUsage, CommandError> get_memory(platform::HostMemory& memory) {
  const auto total = memory.memsize();
  if (!total || *total == 0) return std::unexpected(platform_error("hw.memsize unavailable"));
  const auto counters = memory.vm_statistics();
  if (!counters) return std::unexpected(platform_error("host_statistics64 failed"));
  return MemoryUsage{used_bytes(*counters, memory.page_size(), *total), *total};
}

}  // namespace qp
