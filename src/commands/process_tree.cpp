/*
 * Reads pids, parents and executable paths from the system and answers the questions the list and
 * force quit ask before they show or end a process. Kinship is decided by climbing parent links,
 * either through a map collected beforehand or by reading each parent live; both ways share one
 * climb, so they follow the same stopping rules. The remaining functions are plain tests and
 * conversions on paths, identifiers and start times.
 */
#include "commands/process_tree.hpp"

#include <algorithm>
#include <array>

#include "platform/system_text.hpp"

namespace qp {
namespace {

// Spare pid slots for processes started between the two listing calls.
constexpr std::size_t kSparePidSlots = 64;

}  // namespace

std::vector<std::int32_t> list_all_pids(platform::ProcessInfo& processes) {
  const int available = processes.list_all_pids({});
  if (available < 1) return {};
  // The first call only asks how many slots are needed; processes may start before the second,
  // hence the spare room. Slots left unfilled stay 0 and are erased below.
  std::vector<std::int32_t> buffer(static_cast<std::size_t>(available) + kSparePidSlots, 0);
  const int returned = processes.list_all_pids(buffer);
  if (returned < 1) return {};
  buffer.resize(std::min(buffer.size(), static_cast<std::size_t>(returned)));
  std::erase_if(buffer, [](std::int32_t pid) { return pid <= 0; });
  return buffer;
}

namespace {

// `parent_of(pid)` answers the parent pid, or nothing for an unknown pid.
template <class ParentOf>
std::vector<std::int32_t> climb(ParentOf parent_of, std::int32_t pid) {
  std::vector<std::int32_t> chain{pid};
  for (;;) {
    const std::optional<std::int32_t> parent = parent_of(chain.back());
    if (!parent || *parent < 2) break;
    // Parent links read at different moments can form a loop, and without this test the climb
    // would never end. A process recorded as its own parent yields a chain of one.
    if (std::ranges::find(chain, *parent) != chain.end()) break;
    chain.push_back(*parent);
  }
  return chain;
}

template <class ParentOf>
bool related(std::int32_t pid, std::int32_t own_pid, ParentOf parent_of) {
  // The first chain finds the program itself and its ancestors, the second its descendants.
  // Siblings are not related: if 300 is the program and 400 another child of 200, the chains are
  // 300, 200 and 400, 200, and neither holds the other's pid.
  auto own_chain = climb(parent_of, own_pid);
  if (std::ranges::find(own_chain, pid) != own_chain.end()) return true;
  auto chain = climb(parent_of, pid);
  return std::ranges::find(chain, own_pid) != chain.end();
}

// The returned function refers to the map without copying it, so the map must outlive it.
auto parent_in(const ParentMap& parents) {
  return [&parents](std::int32_t pid) -> std::optional<std::int32_t> {
    auto found = parents.find(pid);
    if (found == parents.end()) return std::nullopt;
    return found->second;
  };
}

auto parent_read_from(platform::ProcessInfo& processes) {
  return [&processes](std::int32_t pid) -> std::optional<std::int32_t> {
    auto reading = processes.read_process(pid);
    if (!reading) return std::nullopt;
    return reading->info.ppid;
  };
}

}  // namespace

std::vector<std::int32_t> ancestor_chain(const ParentMap& parents, std::int32_t pid) {
  return climb(parent_in(parents), pid);
}

std::vector<std::int32_t> ancestor_chain(platform::ProcessInfo& processes, std::int32_t pid) {
  return climb(parent_read_from(processes), pid);
}

bool is_related_process(std::int32_t pid, std::int32_t own_pid, const ParentMap& parents) {
  return related(pid, own_pid, parent_in(parents));
}

bool is_related_process(std::int32_t pid, std::int32_t own_pid, platform::ProcessInfo& processes) {
  return related(pid, own_pid, parent_read_from(processes));
}

namespace {

// `read` fills a zero-filled buffer as proc_pidpath does.
template <class Read>
std::optional<std::string> path_read_by(Read read) {
  std::array<char, platform::kPidPathBufferSize> buffer{};
  if (read(std::span<char>(buffer)) <= 0) return std::nullopt;
  auto end = std::ranges::find(buffer, '\0');
  // Without a terminator the path may have been cut short, and a partial path could pass or fail
  // the path tests wrongly, so it counts as unreadable.
  if (end == buffer.end()) return std::nullopt;
  return platform::text_of_bytes(
      std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.begin())));
}

}  // namespace

std::optional<std::string> process_path(platform::ProcessInfo& processes, std::int32_t pid) {
  return path_read_by([&](std::span<char> buffer) { return processes.pid_path(pid, buffer); });
}

std::optional<std::string> process_path(platform::ProcessHandle& process) {
  return path_read_by([&](std::span<char> buffer) { return process.path(buffer); });
}

bool is_system_path(std::string_view path) {
  // Tested before the list, because "/usr/" would match these paths too.
  if (path.starts_with("/usr/local/")) return false;
  for (std::string_view prefix : {"/System/", "/usr/", "/bin/", "/sbin/", "/Library/Apple/"}) {
    if (path.starts_with(prefix)) return true;
  }
  return false;
}

bool is_protected_bundle_id(std::string_view bundle_id) {
  constexpr std::array<std::string_view, 7> kProtected = {
      "",
      "com.apple.dock",
      "com.apple.finder",
      "com.apple.loginwindow",
      "com.apple.controlcenter",
      "com.apple.systemuiserver",
      "com.apple.notificationcenterui",
  };
  // Identifiers must match as a whole: "com.apple.dock.extra" is not protected by
  // "com.apple.dock".
  return std::ranges::find(kProtected, bundle_id) != kProtected.end();
}

std::string file_name_of(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::uint64_t start_time_us(const platform::BsdInfo& info) {
  // 5 seconds and 250 microseconds give 5,000,250. Force quit compares this value for equality
  // with the listed one, so both sides must compute it here.
  return info.start_tvsec * 1'000'000 + info.start_tvusec;
}

}  // namespace qp
