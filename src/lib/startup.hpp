// Start-up: registers the facilities and handlers, builds the compiled-in
// configuration and the application, and runs its event loop.
#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>

#include "config/app_context.hpp"
#include "lib/app_state.hpp"
#include "platform/ports.hpp"
#include "shell/app.hpp"
#include "shell/builder.hpp"

namespace qp {

inline constexpr std::chrono::milliseconds kOpenPanelDelay{700};
inline constexpr std::size_t kConfigThreadStackBytes = std::size_t{8} * 1024 * 1024;
// The exit code of a start that cannot run: no display, a data folder it
// cannot claim, or a copy already running there that it could not ask to
// open its panel. A start that handed over to the running copy exits with 0.
inline constexpr int kStartFailedExitCode = 1;
// The exit code of a start whose running copy was asked to open its panel
// and did not answer in time (stopped, or hung).
inline constexpr int kHolderSilentExitCode = 3;

// Never returns: the process ends with the event loop's exit code, or is
// stopped by a fatal error.
// `ports` are the system's, which the commands act on; they outlive the run.
[[noreturn]] void run_app(shell::Builder& builder, const platform::Ports& ports);

// Registers, in order, the URL opener, the window positioner, the key-value
// store, the HTTP client and launch at login, then the window-event handler,
// the command handler, the setup hook and the reopen handler (which shows the
// panel). The handlers share `state`, which they keep for as long as the
// shell keeps them; the commands act on `ports`, which must outlive them.
void register_app(shell::Builder& builder, const platform::Ports& ports,
                  std::shared_ptr<AppState> state = std::make_shared<AppState>());

// Runs `body` on a thread of its own with a stack of `stack_bytes` and waits
// for it; the error number when the thread cannot be created. An exception
// thrown by `body` stops the program.
std::expected<config::AppContext, int> build_context_on_thread(
    std::size_t stack_bytes, const std::function<config::AppContext()>& body);

void setup_app(const shell::AppHandle& app, const std::shared_ptr<PanelState>& state);

// Toggles the panel kOpenPanelDelay after it starts.
asio::awaitable<void> delayed_open_panel(shell::AppHandle app, std::shared_ptr<PanelState> state);

}  // namespace qp
