// Start-up: registers the facilities and handlers, builds the compiled-in
// configuration and the application, and runs its event loop.
#pragma once

#include "shell/app.hpp"
#include "shell/builder.hpp"

namespace qp {

// Never returns: the process ends with the event loop's exit code, or is
// stopped by a fatal error.
[[noreturn]] void run_app(shell::Builder& builder);

void setup_app(const shell::AppHandle& app);

}  // namespace qp
