// What the running-apps list and force quit share about the system's
// processes: the pid list, the parent map and the program's own relatives,
// executable paths, the system paths and the protected applications.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/process_info.hpp"

namespace qp {

using ParentMap = std::unordered_map<std::int32_t, std::int32_t>;

// Every pid of the system above 0, in the order the system gave them.
std::vector<std::int32_t> list_all_pids(platform::ProcessInfo& processes);

// The pid, then its parent, grandparent and so on; ends before a parent
// below 2 (the kernel, the launch daemon), at an unknown pid, or at a cycle.
std::vector<std::int32_t> ancestor_chain(const ParentMap& parents, std::int32_t pid);
// The same chain with each parent read as the chain climbs: a process whose
// record cannot be read ends it like a pid missing from a map.
std::vector<std::int32_t> ancestor_chain(platform::ProcessInfo& processes, std::int32_t pid);

// The program itself, one of its ancestors or one of its descendants.
bool is_related_process(std::int32_t pid, std::int32_t own_pid, const ParentMap& parents);
// The same test from the two chains it needs, the program's and the pid's,
// without a map of every process.
bool is_related_process(std::int32_t pid, std::int32_t own_pid, platform::ProcessInfo& processes);

// The executable path of a process, or nothing when it cannot be read.
std::optional<std::string> process_path(platform::ProcessInfo& processes, std::int32_t pid);
// The same for a held process.
std::optional<std::string> process_path(platform::ProcessHandle& process);

// Under the system's own folders: "/System/", "/usr/", "/bin/", "/sbin/" or
// "/Library/Apple/", but never "/usr/local/", which is the user's.
bool is_system_path(std::string_view path);

// Applications that are never listed or force quit, including one without a
// bundle identifier.
bool is_protected_bundle_id(std::string_view bundle_id);

// The text after the last "/", or the whole text without one.
std::string file_name_of(std::string_view path);

// Start time in microseconds since the epoch of a process record.
std::uint64_t start_time_us(const platform::BsdInfo& info);

}  // namespace qp
