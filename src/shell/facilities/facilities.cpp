#include "shell/facilities/facilities.hpp"

#include <string>

#include "shell/invoke_router.hpp"

namespace qp::shell::facilities {

namespace {

// Placeholder until each facility has its body: every command is refused.
class NotYetAvailable final : public Facility {
 public:
  explicit NotYetAvailable(std::string module) : module_(std::move(module)) {}
  std::string_view module() const override { return module_; }
  void handle(std::string_view command, CommandCall call) override {
    call.resolver.reject(unsupported_text("plugin:" + module_ + "|" + std::string(command)));
  }

 private:
  std::string module_;
};

}  // namespace

std::unique_ptr<Facility> make_opener() { return std::make_unique<NotYetAvailable>("opener"); }
std::unique_ptr<Facility> make_positioner() {
  return std::make_unique<NotYetAvailable>("positioner");
}
std::unique_ptr<Facility> make_store() { return std::make_unique<NotYetAvailable>("store"); }
std::unique_ptr<Facility> make_http() { return std::make_unique<NotYetAvailable>("http"); }
std::unique_ptr<Facility> make_autostart() {
  return std::make_unique<NotYetAvailable>("autostart");
}

std::vector<std::unique_ptr<Facility>> core_modules() { return {}; }

}  // namespace qp::shell::facilities
