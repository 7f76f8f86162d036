/*
 * Builds the list of running applications and of the user's other processes, largest memory use
 * first. list_apps collects the regular applications, removes those belonging to the session, and
 * hands the rest to fold_processes, which walks the system's processes and adds each eligible
 * footprint to its owning application or gives the process an entry of its own. The start time in
 * each entry is what force quit later uses to tell whether the pid still names the same process.
 */
#include "commands/running_apps.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "commands/process_tree.hpp"
#include "platform/app_kit.hpp"
#include "platform/system_text.hpp"

namespace qp {
namespace {

struct ProcessRecord {
  std::optional<std::uint64_t> start_us;  // unset: not read with the record
  std::int32_t ppid = 0;
  std::uint32_t uid = 0;
  bool footprint_read = false;  // read along with the record: not asked again
  // Unset while footprint_read is true means the reading was tried and gave nothing; the process
  // is then skipped.
  std::optional<std::uint64_t> footprint;
};
using ProcessMap = std::unordered_map<std::int32_t, ProcessRecord>;

std::string text_of(platform::Retained<platform::StringObject> string) {
  if (!string) return {};
  return platform::text_of_bytes(string->utf8());
}

// The application a process belongs to: same pid, or its path lies inside the bundle.
RunningApp* owning_application(std::vector<RunningApp>& applications, std::int32_t pid,
                               std::string_view path) {
  // The first application matching by either test wins, so list order decides when bundles are
  // nested.
  for (auto& application : applications) {
    if (application.pid == pid) return &application;
    // The slash after the bundle path keeps similar names apart: "/Applications/Foo.app" owns
    // "/Applications/Foo.app/Contents/MacOS/Foo" but not "/Applications/Foo.app2/x".
    if (path.size() > application.path.size() && path.starts_with(application.path) &&
        path[application.path.size()] == '/') {
      return &application;
    }
  }
  return nullptr;
}

// The application nearest among the process itself and its ancestors.
RunningApp* ancestor_application(std::vector<RunningApp>& applications, const ParentMap& parents,
                                 std::int32_t pid) {
  // The chain starts with the pid itself, so an application's own process finds its own entry
  // before any ancestor's.
  for (std::int32_t link : ancestor_chain(parents, pid)) {
    auto found = std::ranges::find(applications, link, &RunningApp::pid);
    if (found != applications.end()) return &*found;
  }
  return nullptr;
}

// The first 14 entries, each process entry with its start time. Where the
// walk did not read start times, they are read here for the few entries
// kept; a process that has ended meanwhile is left out, as it would have been
// had its record been incomplete in the walk, and the next entry moves up.
std::vector<RunningApp> with_start_times(std::vector<RunningApp> listed,
                                         const std::unordered_set<std::int32_t>& start_unread,
                                         platform::ProcessInfo& processes) {
  std::vector<RunningApp> kept;
  kept.reserve(std::min(listed.size(), kMaxListedApps));
  for (auto& entry : listed) {
    // The input is already sorted by size, so stopping here keeps the largest entries and spares
    // the start time readings of the rest.
    if (kept.size() == kMaxListedApps) break;
    if (entry.kind == AppKind::Process && start_unread.contains(entry.pid)) {
      auto info = processes.start_time_record(entry.pid);
      if (!info) continue;
      entry.started_at = start_time_us(*info);
    }
    kept.push_back(std::move(entry));
  }
  return kept;
}

}  // namespace

std::string bundle_path_of(const platform::RunningApplicationObject& application) {
  // An application without a bundle URL gets an empty path, which keeps it out of the list.
  auto url = application.bundle_url();
  if (!url) return {};
  return text_of(url->path());
}

nlohmann::ordered_json to_json(const RunningApp& app) {
  nlohmann::ordered_json json;
  json["pid"] = app.pid;
  json["name"] = app.name;
  json["kind"] = app_kind_name(app.kind);
  json["bundleId"] = app.bundle_id;
  json["path"] = app.path;
  json["startedAt"] = app.started_at;
  json["bytes"] = app.bytes;
  return json;
}

std::expected<std::vector<RunningApp>, CommandError> running_applications(
    const platform::Ports& ports) {
  const std::int32_t own_pid = ports.processes.own_pid();
  auto* workspace_class = ports.workspace.find_workspace_class();
  if (workspace_class == nullptr) return std::unexpected(unsupported_error("running apps"));
  auto workspace = workspace_class->shared_workspace();
  if (!workspace) return std::unexpected(platform_error("no shared workspace"));
  auto elements = workspace->running_applications();
  workspace.reset();
  if (!elements) return std::unexpected(platform_error(std::move(elements.error())));

  std::vector<RunningApp> applications;
  for (auto& element : *elements) {
    if (!element) continue;
    if (element->activation_policy() != platform::kActivationPolicyRegular ||
        element->is_terminated()) {
      element.reset();
      continue;
    }
    RunningApp app;
    app.kind = AppKind::App;
    app.pid = element->process_identifier();
    app.name = text_of(element->localized_name());
    app.bundle_id = text_of(element->bundle_identifier());
    app.path = bundle_path_of(*element);
    element.reset();
    // An empty path must not get through: owning_application would take it as a prefix of every
    // absolute path and credit this application with unrelated processes.
    if (app.pid == own_pid || app.name.empty() || app.path.empty() ||
        is_protected_bundle_id(app.bundle_id)) {
      continue;
    }
    // Unlike a plain process, an application stays listed when its start time cannot be read.
    if (auto info = ports.processes.start_time_record(app.pid)) {
      app.started_at = start_time_us(*info);
    }
    applications.push_back(std::move(app));
  }
  return applications;
}

std::vector<RunningApp> fold_processes(std::vector<RunningApp> applications,
                                       platform::ProcessInfo& processes, WalkRules rules) {
  const std::int32_t own_pid = processes.own_pid();
  const std::uint32_t own_uid = processes.own_uid();

  ProcessMap records;
  for (std::int32_t pid : list_all_pids(processes)) {
    // A process that ended after the pids were listed has no reading and is left out.
    if (auto reading = processes.read_process(pid)) {
      std::optional<std::uint64_t> start;
      if (reading->start_read) start = start_time_us(reading->info);
      records[pid] = ProcessRecord{start, reading->info.ppid, reading->info.uid,
                                   reading->footprint_read, reading->footprint};
    }
  }
  ParentMap parents;
  parents.reserve(records.size());
  // Processes of other users are included, although they are never listed, so that a chain passing
  // through one is not broken there.
  for (const auto& [pid, record] : records) parents[pid] = record.ppid;

  // Kept apart from the applications during the walk, so that a plain process is never taken for
  // the owner of another.
  std::vector<RunningApp> plain_processes;
  std::unordered_set<std::int32_t> start_unread;
  for (const auto& [pid, record] : records) {
    if (record.uid != own_uid) continue;
    if (is_related_process(pid, own_pid, parents)) continue;
    if (std::ranges::find(rules.session_processes, pid) != rules.session_processes.end()) continue;
    auto path = process_path(processes, pid);
    // Without a path the process is dropped entirely, even where an ancestor could have claimed
    // its footprint.
    if (!path) continue;
    // A footprint already tried with the record is not asked for again, even when that try failed.
    auto footprint = record.footprint_read ? record.footprint : processes.phys_footprint(pid);
    if (!footprint || *footprint == 0) continue;
    RunningApp* owner =
        rules.helpers_are_descendants ? ancestor_application(applications, parents, pid) : nullptr;
    // Location in the bundle is the fallback when ancestry is not used or finds no application.
    if (owner == nullptr) owner = owning_application(applications, pid, *path);
    if (owner != nullptr) {
      // An application's own process arrives here too, matched by its pid: 80 MB of its own and a
      // 20 MB helper make 100 MB.
      owner->bytes += *footprint;
      continue;
    }
    // Checked only after the search for an owner, so a helper run from a system folder still
    // counts towards its application.
    if (is_system_path(*path)) continue;
    RunningApp entry;
    entry.pid = pid;
    entry.name = file_name_of(*path);
    entry.kind = AppKind::Process;
    entry.path = std::move(*path);
    entry.started_at = record.start_us.value_or(0);
    // The 0 stored above is only a placeholder; with_start_times replaces it or leaves the entry
    // out.
    if (!record.start_us) start_unread.insert(pid);
    entry.bytes = *footprint;
    plain_processes.push_back(std::move(entry));
  }

  std::vector<RunningApp> listed = std::move(applications);
  listed.insert(listed.end(), std::make_move_iterator(plain_processes.begin()),
                std::make_move_iterator(plain_processes.end()));
  std::erase_if(listed, [](const RunningApp& app) { return app.bytes == 0; });
  // Being stable, the sort keeps applications ahead of plain processes of equal size, since they
  // were placed first.
  std::ranges::stable_sort(listed, std::ranges::greater{}, &RunningApp::bytes);
  return with_start_times(std::move(listed), start_unread, processes);
}

std::expected<std::vector<RunningApp>, CommandError> list_apps(const platform::Ports& ports) {
  auto applications = running_applications(ports);
  if (!applications) return std::unexpected(std::move(applications.error()));
  auto session = ports.workspace.session_processes();
  if (!session) return std::unexpected(platform_error(std::move(session.error())));
  // The walk skips the session's own processes, but their helpers could still be folded into such
  // an application and bring it into the list, so it is removed beforehand.
  std::erase_if(*applications, [&](const RunningApp& app) {
    return std::ranges::find(*session, app.pid) != session->end();
  });
  return fold_processes(std::move(*applications), ports.processes,
                        {ports.workspace.helpers_are_descendants(), *session});
}

}  // namespace qp
