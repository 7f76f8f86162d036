#include "commands/process_tree.hpp"

#include <algorithm>
#include <array>

namespace qp {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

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
  return utf8_lossy(
      std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.begin())));
}

bool is_system_path(std::string_view path) {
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
  return std::ranges::find(kProtected, bundle_id) != kProtected.end();
}

std::string file_name_of(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::uint64_t start_time_us(const platform::BsdInfo& info) {
  return info.start_tvsec * 1'000'000 + info.start_tvusec;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  while (i < n) {
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      text.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      text += kReplacement;
      ++i;
      continue;
    }
    // The longest valid beginning of a sequence becomes one replacement.
    std::size_t taken = 1;
    bool valid = true;
    for (; taken < length; ++taken) {
      if (i + taken >= n) {
        valid = false;
        break;
      }
      const unsigned char next = byte(i + taken);
      const unsigned char min = taken == 1 ? low : static_cast<unsigned char>(0x80);
      const unsigned char max = taken == 1 ? high : static_cast<unsigned char>(0xBF);
      if (next < min || next > max) {
        valid = false;
        break;
      }
    }
    if (valid) {
      text.append(bytes.substr(i, length));
    } else {
      text += kReplacement;
    }
    i += taken;
  }
  return text;
}

}  // namespace qp
