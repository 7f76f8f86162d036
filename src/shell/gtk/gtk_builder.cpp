#include "shell/gtk/gtk_builder.hpp"

#include <gtk/gtk.h>

#include <optional>

#include "shell/facilities/facilities.hpp"
#include "shell/facilities/instance_lock.hpp"
#include "shell/gtk/network_monitor.hpp"
#include "shell/gtk/shell_app.hpp"

namespace qp::shell::gtk {

namespace {

class ShellApplication final : public Application {
 public:
  explicit ShellApplication(std::shared_ptr<ShellApp> app) : app_(std::move(app)) {}
  AppHandle handle() override { return app_; }
  int run() override { return app_->run(); }

 private:
  std::shared_ptr<ShellApp> app_;
};

class ShellBuilder final : public Builder {
 public:
  void register_facility(std::unique_ptr<Facility> facility) override {
    if (facility) facilities_.push_back(std::move(facility));
  }
  void on_window_event(WindowEventHandler handler) override {
    handlers_.window_event = std::move(handler);
  }
  void on_invoke(InvokeHandler handler) override { handlers_.invoke = std::move(handler); }
  void on_setup(SetupHandler handler) override { handlers_.setup = std::move(handler); }

  ShellResult<bool> claim_instance(std::string_view identifier) override {
    if (lock_) return true;
    auto lock = facilities::InstanceLock::acquire(facilities::instance_lock_path(identifier));
    if (!lock) {
      if (lock.error().held_elsewhere) return false;
      return std::unexpected(ShellError{lock.error().message});
    }
    lock_.emplace(std::move(*lock));  // held until the process ends
    return true;
  }

  ShellResult<std::unique_ptr<Application>> build(config::AppContext context) override {
    if (!gtk_init_check(nullptr, nullptr)) {
      return std::unexpected(ShellError{"cannot open the display"});
    }
    // The shell's own modules first; a facility the program registers under
    // the same module name takes its place.
    std::vector<std::unique_ptr<Facility>> facilities = facilities::core_modules();
    for (auto& facility : facilities_) facilities.push_back(std::move(facility));
    facilities_.clear();
    auto app =
        std::make_shared<ShellApp>(std::move(context), std::move(handlers_), std::move(facilities));
    handlers_ = {};
    return std::make_unique<ShellApplication>(std::move(app));
  }

 private:
  std::vector<std::unique_ptr<Facility>> facilities_;
  ShellHandlers handlers_;
  std::optional<facilities::InstanceLock> lock_;
};

}  // namespace

std::unique_ptr<Builder> make_builder() {
  choose_network_monitor();
  return std::make_unique<ShellBuilder>();
}

}  // namespace qp::shell::gtk
