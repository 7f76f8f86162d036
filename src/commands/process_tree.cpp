#include "commands/process_tree.hpp"

#include <algorithm>
#include <array>

#include "commands/run_program.hpp"

namespace qp {
namespace {

// Spare pid slots for processes started between the two listing calls.
constexpr std::size_t kSparePidSlots = 64;

}  // namespace

std::vector<std::int32_t> list_all_pids(platform::ProcessInfo& processes) {
  const int available = processes.list_all_pids({});
  if (available < 1) return {};
  std::vector<std::int32_t> buffer(static_cast<std::size_t>(available) + kSparePidSlots, 0);
  const int returned = processes.list_all_pids(buffer);
  if (returned < 1) return {};
  buffer.resize(std::min(buffer.size(), static_cast<std::size_t>(returned)));
  std::erase_if(buffer, [](std::int32_t pid) { return pid <= 0; });
  return buffer;
}

ParentMap build_parent_map(platform::ProcessInfo& processes) {
  ParentMap parents;
  for (std::int32_t pid : list_all_pids(processes)) {
    if (auto info = processes.bsd_info(pid)) parents[pid] = info->ppid;
  }
  return parents;
}

std::vector<std::int32_t> ancestor_chain(const ParentMap& parents, std::int32_t pid) {
  std::vector<std::int32_t> chain{pid};
  for (;;) {
    auto found = parents.find(chain.back());
    if (found == parents.end()) break;
    const std::int32_t parent = found->second;
    if (parent < 2) break;
    if (std::ranges::find(chain, parent) != chain.end()) break;
    chain.push_back(parent);
  }
  return chain;
}

bool is_related_process(std::int32_t pid, std::int32_t own_pid, const ParentMap& parents) {
  auto own_chain = ancestor_chain(parents, own_pid);
  if (std::ranges::find(own_chain, pid) != own_chain.end()) return true;
  auto chain = ancestor_chain(parents, pid);
  return std::ranges::find(chain, own_pid) != chain.end();
}

std::optional<std::string> process_path(platform::ProcessInfo& processes, std::int32_t pid) {
  std::array<char, platform::kPidPathBufferSize> buffer{};
  if (processes.pid_path(pid, buffer) <= 0) return std::nullopt;
  auto end = std::ranges::find(buffer, '\0');
  if (end == buffer.end()) return std::nullopt;
  return decode_utf8_lossy(
      std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.begin())));
}

namespace {

// A multiarch library folder such as /usr/lib/x86_64-linux-gnu/ right after `parent`.
bool in_multiarch_folder(std::string_view path, std::string_view parent) {
  if (!path.starts_with(parent)) return false;
  const std::string_view rest = path.substr(parent.size());
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  return rest.substr(0, slash).find("-linux-") != std::string_view::npos;
}

bool is_linux_system_path(std::string_view path) {
  for (std::string_view prefix :
       {"/usr/lib/systemd/", "/lib/systemd/", "/usr/libexec/", "/usr/sbin/", "/sbin/"}) {
    if (path.starts_with(prefix)) return true;
  }
  return in_multiarch_folder(path, "/usr/lib/") || in_multiarch_folder(path, "/lib/");
}

}  // namespace

bool is_system_path(std::string_view path, platform::SystemFolders folders) {
  if (path.starts_with("/usr/local/")) return false;
  if (folders == platform::SystemFolders::Linux) return is_linux_system_path(path);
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
  return std::ranges::find(kProtected, bundle_id) != kProtected.end();
}

std::string file_name_of(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::uint64_t start_time_us(const platform::BsdInfo& info) {
  return info.start_tvsec * 1'000'000 + info.start_tvusec;
}

}  // namespace qp
