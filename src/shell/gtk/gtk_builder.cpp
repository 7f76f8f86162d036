#include "shell/gtk/gtk_builder.hpp"

#include <gtk/gtk.h>

namespace qp::shell::gtk {

namespace {

// Scaffolding: the GTK shell is being written; until then building fails cleanly.
class PendingBuilder final : public Builder {
 public:
  void register_facility(std::unique_ptr<Facility>) override {}
  void on_window_event(WindowEventHandler) override {}
  void on_invoke(InvokeHandler) override {}
  void on_setup(SetupHandler) override {}
  ShellResult<std::unique_ptr<Application>> build(config::AppContext) override {
    return std::unexpected(ShellError{"the GTK shell is not available yet"});
  }
};

}  // namespace

std::unique_ptr<Builder> make_builder() { return std::make_unique<PendingBuilder>(); }

}  // namespace qp::shell::gtk
