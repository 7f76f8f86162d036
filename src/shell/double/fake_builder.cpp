/*
 * Stands in for start-up without a display. Each registration is logged and its handler kept, and
 * build() hands out an Application that is only a thin front, passing handle() and run() back to
 * the same builder. State and handlers therefore stay in the builder, where they can be read after
 * the run.
 */
#include "shell/double/fake_builder.hpp"

namespace qp::shell::fake {

class FakeApplication final : public Application {
 public:
  // Keeps a reference, so the builder must outlive the Application it built.
  explicit FakeApplication(FakeBuilder& builder) : builder_(builder) {}
  AppHandle handle() override { return builder_.app(); }
  int run() override { return builder_.run(); }

 private:
  FakeBuilder& builder_;
};

FakeBuilder::FakeBuilder() : app_(FakeApp::create()) {}

void FakeBuilder::register_facility(std::unique_ptr<Facility> facility) {
  // The module name is read before the move below empties the pointer. A null facility is logged
  // and kept too.
  registrations_.push_back("facility " + std::string(facility ? facility->module() : "<null>"));
  facilities_.push_back(std::move(facility));
}

void FakeBuilder::on_window_event(WindowEventHandler handler) {
  registrations_.emplace_back("on_window_event");
  window_event_ = std::move(handler);
}

void FakeBuilder::on_invoke(InvokeHandler handler) {
  registrations_.emplace_back("on_invoke");
  invoke_ = std::move(handler);
}

void FakeBuilder::on_setup(SetupHandler handler) {
  registrations_.emplace_back("on_setup");
  setup_ = std::move(handler);
}

void FakeBuilder::on_reopen(ReopenHandler handler) {
  registrations_.emplace_back("on_reopen");
  reopen_ = std::move(handler);
}

ShellResult<InstanceClaim> FakeBuilder::claim_instance(std::string_view identifier) {
  registrations_.push_back("claim_instance " + std::string(identifier));
  return instance_claim_;
}

ShellResult<std::unique_ptr<Application>> FakeBuilder::build(config::AppContext context) {
  registrations_.emplace_back("build");
  // Stored before the error check, so context() is filled even when build() fails.
  context_ = std::move(context);
  if (build_error_) return std::unexpected(*build_error_);
  return std::unique_ptr<Application>(std::make_unique<FakeApplication>(*this));
}

std::vector<std::string> FakeBuilder::facility_modules() const {
  std::vector<std::string> modules;
  for (const auto& facility : facilities_) {
    modules.emplace_back(facility ? facility->module() : "<null>");
  }
  return modules;
}

int FakeBuilder::run() {
  registrations_.emplace_back("run");
  // Set before the handlers run, so ran() is already true inside them.
  ran_ = true;
  if (setup_) setup_(app_);
  if (during_run_) during_run_(*this);
  return exit_code_;
}

}  // namespace qp::shell::fake
