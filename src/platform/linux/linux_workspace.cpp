/*
 * Builds application objects out of the X server's window list. LinuxWorkspace reads the display
 * over one kept connection, picks one window per client process, finds each process's executable
 * and has DesktopEntries match all of them in one go. An application object then holds copied
 * facts and asks ProcessInfo only whether its process still lives. The objects handed out refer
 * back to the LinuxWorkspace or to its ProcessInfo, which must outlive them. session_processes()
 * uses the same kind of reading, plus listeners_, which remembers the process last found at each
 * service address.
 */
#include "platform/linux/linux_workspace.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <set>
#include <string>

#include "platform/linux/stand_ins.hpp"

namespace qp::platform::linux_stand_in {
namespace {

class Text final : public StringObject {
 public:
  explicit Text(std::string text) : text_(std::move(text)) {}
  std::string_view utf8() const override { return text_; }

 private:
  std::string text_;
};

// Empty text becomes a null object, so a caller tells a missing name or id by null and does not
// get an empty string.
Retained<StringObject> text_or_nothing(const std::string& text) {
  if (text.empty()) return nullptr;
  return std::make_unique<Text>(text);
}

class FilePath final : public UrlObject {
 public:
  explicit FilePath(std::string path) : path_(std::move(path)) {}
  Retained<StringObject> path() const override { return text_or_nothing(path_); }

 private:
  std::string path_;
};

struct ApplicationFacts {
  std::int32_t pid = 0;
  std::string name;
  std::string bundle_id;
  std::string executable;
  std::int64_t policy = kActivationPolicyRegular;
};

class WindowApplication final : public RunningApplicationObject {
 public:
  WindowApplication(ApplicationFacts facts, ProcessInfo& processes)
      : facts_(std::move(facts)), processes_(processes) {}

  std::int64_t activation_policy() const override { return facts_.policy; }
  // Asked afresh at each call: no start time record for the pid means that the process has ended.
  bool is_terminated() const override { return !processes_.start_time_record(facts_.pid); }
  std::int32_t process_identifier() const override { return facts_.pid; }
  Retained<StringObject> localized_name() const override { return text_or_nothing(facts_.name); }
  Retained<StringObject> bundle_identifier() const override {
    return text_or_nothing(facts_.bundle_id);
  }
  Retained<UrlObject> bundle_url() const override {
    if (facts_.executable.empty()) return nullptr;
    return std::make_unique<FilePath>(facts_.executable);
  }
  bool force_terminate(ProcessHandle& process) override {
    // Pids of 0 and below do not name a single process and 1 is init, so none of them is
    // signalled.
    if (facts_.pid <= 1) return false;
    const int error = process.send_signal(SIGKILL);
    return error == 0 || error == ESRCH;  // ESRCH: it had ended already
  }

 private:
  ApplicationFacts facts_;
  ProcessInfo& processes_;
};

class DisplayWorkspace final : public WorkspaceObject {
 public:
  // `failure`: why the display could not be asked, said by every call.
  DisplayWorkspace(LinuxWorkspace& owner, std::optional<std::string> failure)
      : owner_(owner), failure_(std::move(failure)) {}
  std::expected<RunningApplications, std::string> running_applications() override {
    // A failure given at construction is final for this object; a new shared_workspace() call is
    // what tries to connect again.
    if (failure_) return std::unexpected(*failure_);
    return owner_.applications();
  }

 private:
  LinuxWorkspace& owner_;
  std::optional<std::string> failure_;
};

std::string host_name() {
  std::array<char, 256> name{};
  // The array starts zeroed and one byte less than its size is offered, so a name cut at 255
  // characters still ends in a NUL.
  if (gethostname(name.data(), name.size() - 1) != 0) return {};
  return name.data();
}

std::string executable_of(ProcessInfo& processes, std::int32_t pid) {
  std::array<char, kPidPathBufferSize> buffer{};
  if (processes.pid_path(pid, buffer) <= 0) return {};
  // The path ends at the first NUL, or at the buffer's end when there is none.
  return std::string(buffer.data(), std::ranges::find(buffer, '\0'));
}

// Seconds only when nothing is lost by it: 2000 ms gives "2 s", 1500 ms gives "1500 ms".
std::string duration_text(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
  return std::to_string(limit.count()) + " ms";
}

// The windows that make applications: one per client process, its first,
// and only where the server knows the client's pid and the window claims no
// other process and no other machine. A process with a dock, panel or
// desktop window among its windows is an accessory application.
struct ApplicationWindow {
  // Points into the vector given to application_windows(), which must outlive the result.
  const ClientWindow* window;
  bool desktop_part;
};
std::vector<ApplicationWindow> application_windows(const std::vector<ClientWindow>& windows) {
  const std::string this_machine = host_name();
  // Collected in a pass of its own, since a dock may come after its process's first window: for
  // pid 40 with a normal window and then a dock, the normal one is kept, with desktop_part true.
  std::set<std::int32_t> desktop_owners;
  for (const auto& window : windows) {
    if (window.desktop_part && window.client_pid > 0) desktop_owners.insert(window.client_pid);
  }
  std::set<std::int32_t> seen;
  std::vector<ApplicationWindow> firsts;
  for (const auto& window : windows) {
    if (window.client_pid <= 0) continue;
    if (window.claimed_pid != 0 && window.claimed_pid != window.client_pid) continue;
    // If the host name could not be read, this_machine is empty and a window that names a machine
    // is left out.
    if (!window.machine.empty() && window.machine != this_machine) continue;
    // The last of the checks, so a rejected window does not use up its process's place and a later
    // one can still stand for it.
    if (!seen.insert(window.client_pid).second) continue;
    firsts.push_back({&window, desktop_owners.contains(window.client_pid)});
  }
  return firsts;
}

}  // namespace

LinuxWorkspace::LinuxWorkspace(ProcessInfo& processes, DesktopEntries entries,
                               SessionSockets sockets, std::chrono::milliseconds x11_limit)
    : processes_(processes),
      entries_(std::move(entries)),
      sockets_(std::move(sockets)),
      x11_limit_(x11_limit) {}

std::string LinuxWorkspace::message_of(X11Failure failure) const {
  switch (failure) {
    case X11Failure::NoDisplay:
      return "no X display to connect to";
    case X11Failure::Silent:
      return "the X server did not answer within " + duration_text(x11_limit_);
    case X11Failure::Lost:
      break;
  }
  return "the connection to the X server was lost";
}

std::expected<DisplayReading, X11Failure> LinuxWorkspace::read_display() {
  // One deadline covers both steps: a connect that takes 1.5 s of a 2 s limit leaves 0.5 s for the
  // read.
  const Deadline deadline = std::chrono::steady_clock::now() + x11_limit_;
  if (!display_) {
    auto connected = connector_.connect(deadline);
    if (!connected) return std::unexpected(connected.error());
    display_ = std::move(*connected);
  }
  auto reading = display_->read(deadline);
  if (!reading) display_.reset();
  return reading;
}

// Connects but reads no windows. A kept connection is not tested here, so one that has died shows
// only as the error of running_applications().
Retained<WorkspaceObject> LinuxWorkspace::shared_workspace() {
  if (!display_) {
    auto connected = connector_.connect(std::chrono::steady_clock::now() + x11_limit_);
    if (!connected) {
      return std::make_unique<DisplayWorkspace>(*this, message_of(connected.error()));
    }
    display_ = std::move(*connected);
  }
  return std::make_unique<DisplayWorkspace>(*this, std::nullopt);
}

std::expected<RunningApplications, std::string> LinuxWorkspace::applications() {
  auto reading = read_display();
  if (!reading) return std::unexpected(message_of(reading.error()));
  // A reading without a window list is an error, whereas an empty list gives an empty result.
  if (!reading->windows) return std::unexpected("no running applications");
  return applications_of(*reading->windows);
}

// Works in two passes because match() has to see all windows at once to keep one entry from
// serving two classes. windows, facts, programs and entries share one index throughout.
RunningApplications LinuxWorkspace::applications_of(
    const std::vector<ClientWindow>& client_windows) {
  const auto windows = application_windows(client_windows);
  std::vector<ApplicationFacts> facts(windows.size());
  std::vector<WindowProgram> programs(windows.size());
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const ClientWindow& window = *windows[i].window;
    facts[i].pid = window.client_pid;
    facts[i].executable = executable_of(processes_, window.client_pid);
    facts[i].policy =
        windows[i].desktop_part ? kActivationPolicyAccessory : kActivationPolicyRegular;
    programs[i] = {window.instance, window.wm_class, facts[i].executable};
  }
  auto entries = entries_.match(programs);
  RunningApplications applications;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (entries[i]) {
      facts[i].name = std::move(entries[i]->name);
      facts[i].bundle_id = std::move(entries[i]->id);
    } else {
      // Named by its window; identified by its program's file, which no
      // desktop file id can be and which stays the same while it runs.
      facts[i].name = name_without_entry(programs[i], windows[i].window->title);
      facts[i].bundle_id = facts[i].executable;
    }
    applications.push_back(std::make_unique<WindowApplication>(std::move(facts[i]), processes_));
  }
  return applications;
}

std::expected<Retained<RunningApplicationObject>, std::string>
LinuxWorkspace::running_application_with_pid(std::int32_t pid) {
  auto reading = read_display();
  if (!reading) {
    // Without a display no process can be an application, so the answer is a plain null. A silent
    // or lost server leaves the question open, which is an error.
    if (reading.error() == X11Failure::NoDisplay) return Retained<RunningApplicationObject>{};
    return std::unexpected(message_of(reading.error()));
  }
  if (!reading->windows) return Retained<RunningApplicationObject>{};
  // The whole list is built even for one pid, since the entry a window gets depends on the other
  // windows; this way the name and id agree with those from applications().
  auto applications = applications_of(*reading->windows);
  for (auto& application : applications) {
    if (application->process_identifier() == pid) return std::move(application);
  }
  return Retained<RunningApplicationObject>{};
}

// An answer with a pid is remembered together with the process's start time, an answer without one
// forgets the address, and with no answer the remembered process stands in if it is still the same
// one.
std::optional<std::int32_t> LinuxWorkspace::service_pid(const std::string& address) {
  auto start_of = [&](std::int32_t pid) -> std::optional<std::pair<std::uint64_t, std::uint64_t>> {
    auto record = processes_.start_time_record(pid);
    if (!record) return std::nullopt;
    return std::pair(record->start_tvsec, record->start_tvusec);
  };
  auto answer = listener_pid(address);
  if (answer) {
    listeners_.erase(address);
    if (*answer) {
      // A process that ended in the meantime has no start time: its pid is still returned, but
      // nothing is remembered.
      if (auto started = start_of(**answer)) listeners_[address] = {**answer, *started};
    }
    return *answer;
  }
  // A service too busy to take a connection is the one that listened there
  // before, for as long as that process lives.
  auto known = listeners_.find(address);
  if (known == listeners_.end()) return std::nullopt;
  // The kernel gives pids out again, so the start time has to agree as well. If pid 812 was
  // remembered as started at (1700, 5) and now shows (1900, 3), it is another process. An ended
  // process gives an empty optional, which differs from every pair, and is forgotten too.
  if (start_of(known->second.pid) != known->second.started) {
    listeners_.erase(known);
    return std::nullopt;
  }
  return known->second.pid;
}

std::expected<std::vector<std::int32_t>, std::string> LinuxWorkspace::session_processes() {
  // Unknown pids go in as 0 and getsid's failure as -1; both are taken out together at the end.
  std::vector<std::int32_t> pids;
  auto reading = read_display();
  if (reading) {
    pids.push_back(reading->window_manager_pid);
    for (const auto& window : reading->windows.value_or(std::vector<ClientWindow>{})) {
      if (window.desktop_part) pids.push_back(window.client_pid);
    }
    if (display_) pids.push_back(display_->server_pid().value_or(0));
  } else if (reading.error() != X11Failure::NoDisplay) {
    // Fails the whole call, so a list that lacks the window manager is not taken for a full one.
    // With no display, the session leader and the services still make up the list.
    return std::unexpected(message_of(reading.error()));
  }
  pids.push_back(static_cast<std::int32_t>(getsid(0)));
  for (const auto* service : {&sockets_.message_bus, &sockets_.sound_server}) {
    for (const auto& address : *service) pids.push_back(service_pid(address).value_or(0));
  }
  std::erase_if(pids, [](std::int32_t pid) { return pid <= 0; });
  std::ranges::sort(pids);
  // unique() drops only neighbours, hence the sort before it. Duplicates are normal: one process
  // can own several panels.
  pids.erase(std::ranges::unique(pids).begin(), pids.end());
  return pids;
}

WorkspaceFramework& workspace() {
  // Made at the first call and kept. The folders and the language are taken from the environment
  // then, so later changes to it have no effect.
  static LinuxWorkspace workspace(process_info(),
                                  DesktopEntries(application_folders(), user_language()));
  return workspace;
}

}  // namespace qp::platform::linux_stand_in
