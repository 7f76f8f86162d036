// An AppKit workspace double: the classes NSWorkspace and NSRunningApplication
// (either may be missing), the running applications a test lists, and a
// record of the forced terminations asked for.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "doubles/fake_objects.hpp"
#include "platform/app_kit.hpp"

namespace qp::doubles {

// Answers application queries from a list of AppSpec values and records lookups and forced
// terminations. Control runs from a class object to the shared workspace and its list, or straight
// to a lookup by pid; both paths end in Application objects built from copies of the specs. Those
// objects refer back to the FakeWorkspace, which must therefore outlive them. The mutex guards
// just the two records, so a test should finish changing the other fields before another thread
// makes calls.
struct AppSpec {
  std::int32_t pid = 0;
  std::optional<std::string> name;
  std::optional<std::string> bundle_id;
  std::optional<std::string> bundle_path;  // the bundle URL's path
  bool has_bundle_url = true;
  std::int64_t activation_policy = platform::kActivationPolicyRegular;
  bool terminated = false;
  bool terminate_accepted = true;
};

// A regular, running application with a name, bundle identifier and bundle path.
inline AppSpec app(std::int32_t pid, std::string name, std::string bundle_id, std::string path) {
  AppSpec spec;
  spec.pid = pid;
  spec.name = std::move(name);
  spec.bundle_id = std::move(bundle_id);
  spec.bundle_path = std::move(path);
  return spec;
}

class FakeWorkspace final : public platform::WorkspaceFramework {
 public:
  bool has_workspace_class = true;
  bool has_running_application_class = true;
  bool has_shared_workspace = true;
  bool has_application_array = true;
  bool helpers_descend = false;  // the processes an application started are its helpers
  // Elements of runningApplications; nothing stands for a nil element.
  std::vector<std::optional<AppSpec>> apps;
  // The session's own processes, or the message of a failure to tell them.
  std::vector<std::int32_t> session_pids;
  // Takes precedence over session_pids and affects no other call; service_failure is separate and
  // leaves session_processes alone.
  std::optional<std::string> session_failure;
  // Set: what the service behind runningApplications and the pid lookup says
  // when it does not answer.
  std::optional<std::string> service_failure;

  bool helpers_are_descendants() const override { return helpers_descend; }
  std::expected<std::vector<std::int32_t>, std::string> session_processes() override {
    if (session_failure) return std::unexpected(*session_failure);
    return session_pids;
  }

  std::vector<std::int32_t> terminated_pids() const {
    std::lock_guard lock(mutex_);
    return terminated_;
  }
  // Every pid asked for, in call order, including lookups that found nothing or failed.
  std::vector<std::int32_t> lookups() const {
    std::lock_guard lock(mutex_);
    return lookups_;
  }
  // Counts the workspace, applications, strings and URLs still held. For example, a held
  // workspace, its list of two applications and one name string give 4; a null list element adds
  // nothing.
  int live_objects() const { return counter_->live(); }

  // The pointer refers to a member of this object, so the caller does not own it and it stays
  // valid as long as the double does.
  platform::WorkspaceClass* find_workspace_class() override {
    return has_workspace_class ? &workspace_class_ : nullptr;
  }
  platform::RunningApplicationClass* find_running_application_class() override {
    return has_running_application_class ? &application_class_ : nullptr;
  }

 private:
  class Application final : public platform::RunningApplicationObject, Counted {
   public:
    Application(LiveCounter counter, FakeWorkspace& workspace, AppSpec spec)
        : Counted(std::move(counter)), workspace_(workspace), spec_(std::move(spec)) {}
    std::int64_t activation_policy() const override { return spec_.activation_policy; }
    bool is_terminated() const override { return spec_.terminated; }
    std::int32_t process_identifier() const override { return spec_.pid; }
    // Each call makes a new counted string, or null when the spec has no name.
    platform::Retained<platform::StringObject> localized_name() const override {
      return make_string(counter(), spec_.name);
    }
    platform::Retained<platform::StringObject> bundle_identifier() const override {
      return make_string(counter(), spec_.bundle_id);
    }
    platform::Retained<platform::UrlObject> bundle_url() const override {
      // Two different gaps can be set up: has_bundle_url false gives no URL at all, while an unset
      // bundle_path with has_bundle_url true gives a URL whose path() is null.
      if (!spec_.has_bundle_url) return nullptr;
      return std::make_unique<FakeUrl>(counter(), spec_.bundle_path);
    }
    bool force_terminate(platform::ProcessHandle&) override {
      std::lock_guard lock(workspace_.mutex_);
      // The request is recorded even when terminate_accepted makes it return false. Neither the
      // apps list nor is_terminated() changes, so a test that needs the application gone must edit
      // apps itself.
      workspace_.terminated_.push_back(spec_.pid);
      return spec_.terminate_accepted;
    }

   private:
    FakeWorkspace& workspace_;
    AppSpec spec_;
  };

  class Workspace final : public platform::WorkspaceObject, Counted {
   public:
    Workspace(LiveCounter counter, FakeWorkspace& workspace)
        : Counted(std::move(counter)), workspace_(workspace) {}
    std::expected<platform::RunningApplications, std::string> running_applications() override {
      // The service failure is checked first, so its message is the one returned when the array is
      // missing as well.
      if (workspace_.service_failure) return std::unexpected(*workspace_.service_failure);
      if (!workspace_.has_application_array) return std::unexpected("no running applications");
      platform::RunningApplications list;
      for (const auto& spec : workspace_.apps) {
        if (spec) {
          list.push_back(std::make_unique<Application>(counter(), workspace_, *spec));
        } else {
          // The null keeps its place in the list: an application, an empty element and another
          // application give three entries with a null in the middle.
          list.push_back(nullptr);
        }
      }
      return list;
    }

   private:
    FakeWorkspace& workspace_;
  };

  class WorkspaceClass final : public platform::WorkspaceClass {
   public:
    explicit WorkspaceClass(FakeWorkspace& workspace) : workspace_(workspace) {}
    platform::Retained<platform::WorkspaceObject> shared_workspace() override {
      if (!workspace_.has_shared_workspace) return nullptr;
      return std::make_unique<Workspace>(workspace_.counter_, workspace_);
    }

   private:
    FakeWorkspace& workspace_;
  };

  class ApplicationClass final : public platform::RunningApplicationClass {
   public:
    explicit ApplicationClass(FakeWorkspace& workspace) : workspace_(workspace) {}
    std::expected<platform::Retained<platform::RunningApplicationObject>, std::string>
    running_application_with_pid(std::int32_t pid) override {
      {
        // The lock covers just the record and is released before apps is searched. Recording comes
        // before the failure check so that failed lookups are kept too.
        std::lock_guard lock(workspace_.mutex_);
        workspace_.lookups_.push_back(pid);
      }
      if (workspace_.service_failure) return std::unexpected(*workspace_.service_failure);
      for (const auto& spec : workspace_.apps) {
        // The first match wins if two specs share a pid. A spec marked terminated is still found,
        // and its object reports that through is_terminated().
        if (spec && spec->pid == pid) {
          return std::make_unique<Application>(workspace_.counter_, workspace_, *spec);
        }
      }
      // An unknown pid is a successful answer holding null, distinct from the error returned when
      // the service fails.
      return platform::Retained<platform::RunningApplicationObject>{};
    }

   private:
    FakeWorkspace& workspace_;
  };

  // Shared with each object handed out, so the counter itself stays alive until the last of them
  // is destroyed.
  LiveCounter counter_ = std::make_shared<LiveObjects>();
  WorkspaceClass workspace_class_{*this};
  ApplicationClass application_class_{*this};
  // Mutable so that the const readers terminated_pids() and lookups() can lock it while they copy
  // the records.
  mutable std::mutex mutex_;
  std::vector<std::int32_t> terminated_;
  std::vector<std::int32_t> lookups_;
};

}  // namespace qp::doubles
