#include "platform/linux/linux_workspace.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
  bool force_terminate() override {
    if (facts_.pid <= 1) return false;
    return processes_.kill(facts_.pid, SIGKILL) == 0;
  }

 private:
  ApplicationFacts facts_;
  ProcessInfo& processes_;
};

class DisplayWorkspace final : public WorkspaceObject {
 public:
  DisplayWorkspace(LinuxWorkspace& owner, X11Connection& display)
      : owner_(owner), display_(display) {}
  std::optional<std::vector<Retained<RunningApplicationObject>>> running_applications() override {
    return owner_.applications_of_display(display_);
  }

 private:
  LinuxWorkspace& owner_;
  X11Connection& display_;
};

std::string host_name() {
  std::array<char, 256> name{};
  if (gethostname(name.data(), name.size() - 1) != 0) return {};
  return name.data();
}

std::string executable_of(ProcessInfo& processes, std::int32_t pid) {
  std::array<char, kPidPathBufferSize> buffer{};
  if (processes.pid_path(pid, buffer) <= 0) return {};
  return std::string(buffer.data(), std::ranges::find(buffer, '\0'));
}

}  // namespace

LinuxWorkspace::LinuxWorkspace(ProcessInfo& processes, DesktopEntries entries)
    : processes_(processes), entries_(std::move(entries)) {}

X11Connection* LinuxWorkspace::display() {
  if (!display_) display_ = X11Connection::open();
  return display_.get();
}

Retained<WorkspaceObject> LinuxWorkspace::shared_workspace() {
  X11Connection* connection = display();
  if (connection == nullptr) return nullptr;
  return std::make_unique<DisplayWorkspace>(*this, *connection);
}

std::optional<std::vector<Retained<RunningApplicationObject>>>
LinuxWorkspace::applications_of_display(X11Connection& display) {
  auto windows = display.client_windows();
  if (!windows) return std::nullopt;
  const std::string this_machine = host_name();
  std::set<std::int32_t> seen;
  std::vector<Retained<RunningApplicationObject>> applications;
  for (const auto& window : *windows) {
    // A window of another machine names a pid of that machine, not of this one.
    if (window.pid <= 0 || (!window.machine.empty() && window.machine != this_machine)) continue;
    // _NET_WM_PID is whatever the client wrote: it must name a process
    // itself, not one of its threads.
    if (processes_.owning_process(window.pid) != window.pid) continue;
    if (!seen.insert(window.pid).second) continue;
    ApplicationFacts facts;
    facts.pid = window.pid;
    facts.executable = executable_of(processes_, window.pid);
    facts.policy = window.desktop_part ? kActivationPolicyAccessory : kActivationPolicyRegular;
    if (auto entry = entries_.match({window.instance, window.wm_class, facts.executable})) {
      facts.name = std::move(entry->name);
      facts.bundle_id = std::move(entry->id);
    }
    applications.push_back(std::make_unique<WindowApplication>(std::move(facts), processes_));
  }
  return applications;
}

Retained<RunningApplicationObject> LinuxWorkspace::running_application_with_pid(std::int32_t pid) {
  X11Connection* connection = display();
  if (connection == nullptr) return nullptr;
  auto applications = applications_of_display(*connection);
  if (!applications) return nullptr;
  for (auto& application : *applications) {
    if (application->process_identifier() == pid) return std::move(application);
  }
  return nullptr;
}

WorkspaceFramework& workspace() {
  static LinuxWorkspace workspace(process_info(),
                                  DesktopEntries(application_folders(), user_language()));
  return workspace;
}

}  // namespace qp::platform::linux_stand_in
