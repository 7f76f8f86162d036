// An in-memory shell::Builder for tests of start-up.
//
// It records, in call order, every registration as an entry of registrations():
//   "facility <module>", "on_window_event", "on_invoke", "on_setup", "on_reopen",
//   "claim_instance <identifier>", "build".
// claim_instance answers Claimed unless set_instance_claim() gave another answer.
// build() moves the context into context(), then gives an Application whose
// handle() is app() and whose run() does, in order: logs "run", calls the setup
// handler (if any) with app(), calls the during-run hook (if any), and returns
// exit_code(). set_build_error() makes build() fail with that error instead.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/builder.hpp"
#include "shell/double/fake_app.hpp"

namespace qp::shell::fake {

class FakeBuilder final : public Builder {
 public:
  using DuringRun = std::function<void(FakeBuilder& builder)>;

  FakeBuilder();

  // ---- shell::Builder ----
  void register_facility(std::unique_ptr<Facility> facility) override;
  void on_window_event(WindowEventHandler handler) override;
  void on_invoke(InvokeHandler handler) override;
  void on_setup(SetupHandler handler) override;
  void on_reopen(ReopenHandler handler) override;
  ShellResult<InstanceClaim> claim_instance(std::string_view identifier) override;
  ShellResult<std::unique_ptr<Application>> build(config::AppContext context) override;

  // ---- set-up by tests ----
  void set_exit_code(int code) { exit_code_ = code; }
  void set_build_error(std::string message) { build_error_ = ShellError{std::move(message)}; }
  void set_during_run(DuringRun hook) { during_run_ = std::move(hook); }
  void set_instance_claim(ShellResult<InstanceClaim> claim) { instance_claim_ = std::move(claim); }

  // ---- observation by tests ----
  const std::vector<std::string>& registrations() const { return registrations_; }
  std::vector<std::string> facility_modules() const;
  const std::vector<std::unique_ptr<Facility>>& facilities() const { return facilities_; }
  const WindowEventHandler& window_event_handler() const { return window_event_; }
  const InvokeHandler& invoke_handler() const { return invoke_; }
  const SetupHandler& setup_handler() const { return setup_; }
  const ReopenHandler& reopen_handler() const { return reopen_; }
  const std::optional<config::AppContext>& context() const { return context_; }
  const std::shared_ptr<FakeApp>& app() const { return app_; }
  int exit_code() const { return exit_code_; }
  bool ran() const { return ran_; }

 private:
  friend class FakeApplication;
  int run();

  std::shared_ptr<FakeApp> app_;
  std::vector<std::string> registrations_;
  std::vector<std::unique_ptr<Facility>> facilities_;
  WindowEventHandler window_event_;
  InvokeHandler invoke_;
  SetupHandler setup_;
  ReopenHandler reopen_;
  std::optional<config::AppContext> context_;
  std::optional<ShellError> build_error_;
  DuringRun during_run_;
  ShellResult<InstanceClaim> instance_claim_ = InstanceClaim{};
  int exit_code_ = 0;
  bool ran_ = false;
};

}  // namespace qp::shell::fake
