/*
 * Collects the program's facilities and handlers, claims the single running instance, and turns it
 * all into an application on GTK. The claim and the build are separate calls, and a build without
 * a claim passes no lock on. Building moves the collected facilities and handlers out, so a second
 * build would start without them. The finished application forwards its handle and its run to one
 * shared ShellApp.
 */
#include "shell/gtk/gtk_builder.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "shell/facilities/facilities.hpp"
#include "shell/facilities/instance_lock.hpp"
#include "shell/gtk/network_monitor.hpp"
#include "shell/gtk/shell_app.hpp"

namespace qp::shell::gtk {

namespace {

std::string no_display_text() {
  const std::string need =
      "cannot open the display: Quibblepad needs an X display (Xwayland on a Wayland desktop)";
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY is reported like a missing one, as neither names a display.
  if (display == nullptr || display[0] == '\0') return need + ", and DISPLAY is not set";
  return need + ", and the one DISPLAY names (" + display + ") does not answer";
}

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
  void on_reopen(ReopenHandler handler) override { handlers_.reopen = std::move(handler); }

  ShellResult<InstanceClaim> claim_instance(std::string_view identifier) override {
    using Outcome = InstanceClaim::Outcome;
    // A repeated claim is answered from the lock already held, without trying to acquire it again.
    if (lock_) return InstanceClaim{Outcome::Claimed, lock_->hand_over_problem()};
    const auto file = facilities::instance_lock_path(identifier);
    auto lock = facilities::InstanceLock::acquire(file);
    if (!lock) {
      // Only a lock held elsewhere leads on to asking the holder to show itself; any other failure
      // to acquire it is an error. A holder that does not answer is told apart from the other ways
      // the request can fail, and both come back as outcomes with a message, not as errors.
      if (!lock.error().held_elsewhere) return std::unexpected(ShellError{lock.error().message});
      if (auto asked = facilities::ask_holder_to_show(file); !asked) {
        const bool unanswered = asked.error().kind == facilities::AskFailure::Kind::Unanswered;
        return InstanceClaim{unanswered ? Outcome::Unanswered : Outcome::HeldElsewhere,
                             std::move(asked.error().message)};
      }
      return InstanceClaim{Outcome::HandedOver, {}};
    }
    lock_.emplace(std::move(*lock));  // held until the process ends
    return InstanceClaim{Outcome::Claimed, lock_->hand_over_problem()};
  }

  ShellResult<std::unique_ptr<Application>> build(config::AppContext context) override {
    // The tray icon (XEmbed), the panel's placement and the window list all
    // need X: on a Wayland desktop the program runs on its Xwayland.
    gdk_set_allowed_backends("x11");
    // The backend choice above has to come before this call, which opens the display. Unlike
    // gtk_init, it returns false on failure instead of ending the process, so the caller gets the
    // reason.
    if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(ShellError{no_display_text()});
    // The shell's own modules first; a facility the program registers under
    // the same module name takes its place.
    std::vector<std::unique_ptr<Facility>> facilities = facilities::core_modules();
    for (auto& facility : facilities_) facilities.push_back(std::move(facility));
    facilities_.clear();
    // The lock pointer refers to this builder's own member, so it is valid only while the builder
    // lives.
    auto app = std::make_shared<ShellApp>(std::move(context), std::move(handlers_),
                                          std::move(facilities), lock_ ? &*lock_ : nullptr);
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
  // Comes first because GIO reads the variable when it picks its monitor, and setting the
  // environment is unsafe once other threads run.
  choose_network_monitor();
  return std::make_unique<ShellBuilder>();
}

}  // namespace qp::shell::gtk
