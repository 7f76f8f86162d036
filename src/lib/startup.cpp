#include "lib/startup.hpp"

#include <cstdio>
#include <cstdlib>

#include "config/app_context.hpp"

namespace qp {

void run_app(shell::Builder& builder) {
  builder.on_setup([](shell::AppHandle app) { setup_app(app); });
  auto app = builder.build(config::generate_context(config::embedded_assets()));
  if (!app) {
    std::fprintf(stderr, "error while running Quibblepad: %s\n", app.error().message.c_str());
    std::abort();
  }
  std::exit((*app)->run());
}

void setup_app(const shell::AppHandle& /*app*/) {}

}  // namespace qp
