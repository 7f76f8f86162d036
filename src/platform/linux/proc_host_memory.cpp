// Host memory statistics on Linux.
//
// Which Linux figure stands for each figure of the VM statistics:
// - hw.memsize (installed memory): MemTotal, the memory the kernel manages;
// - internal pages (anonymous memory): AnonPages;
// - wired pages (memory that cannot be paged out): Unevictable, which holds
//   the mlocked pages too; Mlocked alone when the kernel has no Unevictable line;
// - compressor pages (memory held by the memory compressor): Zswap, the
//   compressed pool in memory; 0 when the kernel has no zswap;
// - purgeable pages: Linux has no purgeable memory, so 0.
// The page size is sysconf(_SC_PAGESIZE).
#include "platform/linux/proc_host_memory.hpp"

#include <unistd.h>

#include <charconv>
#include <limits>

#include "platform/linux/proc_text.hpp"
#include "platform/linux/stand_ins.hpp"

namespace qp::platform::linux_stand_in {

namespace {

// "Key:   1234 kB" -> 1234 * 1024; a figure without unit is taken as it stands.
std::optional<std::uint64_t> figure(std::string_view rest) {
  std::size_t start = rest.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  rest.remove_prefix(start);
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (ec != std::errc()) return std::nullopt;
  std::string_view unit(end, static_cast<std::size_t>(rest.data() + rest.size() - end));
  const std::size_t unit_start = unit.find_first_not_of(" \t");
  unit = unit_start == std::string_view::npos ? std::string_view() : unit.substr(unit_start);
  while (!unit.empty() && (unit.back() == ' ' || unit.back() == '\t' || unit.back() == '\r')) {
    unit.remove_suffix(1);
  }
  if (unit == "kB") {
    if (value > std::numeric_limits<std::uint64_t>::max() / 1024) return std::nullopt;
    return value * 1024;
  }
  if (unit.empty()) return value;
  return std::nullopt;
}

std::uint32_t pages(std::optional<std::uint64_t> bytes, std::uint64_t page_size) {
  if (!bytes || page_size == 0) return 0;
  const std::uint64_t count = *bytes / page_size;
  return count > std::numeric_limits<std::uint32_t>::max()
             ? std::numeric_limits<std::uint32_t>::max()
             : static_cast<std::uint32_t>(count);
}

std::uint64_t system_page_size() {
  const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
}

}  // namespace

MeminfoFigures parse_meminfo(std::string_view text) {
  MeminfoFigures figures;
  while (!text.empty()) {
    const std::string_view line = take_line(text);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, colon);
    const std::string_view rest = line.substr(colon + 1);
    if (key == "MemTotal") {
      figures.mem_total = figure(rest);
    } else if (key == "AnonPages") {
      figures.anon_pages = figure(rest);
    } else if (key == "Unevictable") {
      figures.unevictable = figure(rest);
    } else if (key == "Mlocked") {
      figures.mlocked = figure(rest);
    } else if (key == "Zswap") {
      figures.zswap = figure(rest);
    }
  }
  return figures;
}

VmPageCounters counters_from_meminfo(const MeminfoFigures& figures, std::uint64_t page_size) {
  VmPageCounters counters;
  counters.internal_page_count = pages(figures.anon_pages, page_size);
  counters.wire_count =
      pages(figures.unevictable ? figures.unevictable : figures.mlocked, page_size);
  counters.compressor_page_count = pages(figures.zswap, page_size);
  counters.purgeable_count = 0;
  return counters;
}

ProcHostMemory::ProcHostMemory(std::string meminfo_path) : meminfo_path_(std::move(meminfo_path)) {}

std::optional<std::uint64_t> ProcHostMemory::memsize() {
  const auto text = read_text_file(meminfo_path_);
  if (!text) return std::nullopt;
  return parse_meminfo(*text).mem_total;
}

std::optional<VmPageCounters> ProcHostMemory::vm_statistics() {
  const auto text = read_text_file(meminfo_path_);
  if (!text) return std::nullopt;
  const MeminfoFigures figures = parse_meminfo(*text);
  if (!figures.anon_pages) return std::nullopt;
  return counters_from_meminfo(figures, page_size());
}

std::uint64_t ProcHostMemory::page_size() { return system_page_size(); }

HostMemory& host_memory() {
  static ProcHostMemory memory;
  return memory;
}

}  // namespace qp::platform::linux_stand_in
