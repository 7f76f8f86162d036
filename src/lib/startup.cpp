/*
 * Brings the program up and runs it to its exit. run_app registers the facilities and handlers,
 * builds the configuration on a thread with its own stack size, claims the data folder, then
 * builds the application and enters its event loop. The claim comes before the build, so a copy
 * that has to give way exits before it has an application. Once the shell calls the setup hook,
 * setup_app prepares the panel window and installs the tray.
 */
#include "lib/startup.hpp"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "lib/dispatcher.hpp"
#include "lib/environment.hpp"
#include "lib/panel.hpp"
#include "lib/tray.hpp"
#include "lib/window_commands.hpp"
#include "platform/ports.hpp"
#include "shell/facilities/facilities.hpp"
#include "shell/runtime.hpp"
#include "shell/write_line.hpp"

namespace qp {

namespace {

// Ends by abort, so neither exit handlers nor static destructors run. It is called from the
// configuration thread as well as from the starting one.
[[noreturn]] void fatal(const std::string& message) {
  shell::write_line(message);
  std::abort();
}

// Shared by the starting thread and the configuration thread without a lock: the worker alone
// writes `context`, and the starter reads it only after the join. `body` is borrowed and must stay
// valid until then.
struct ContextThread {
  const std::function<config::AppContext()>* body;
  std::optional<config::AppContext> context;
};

// No exception may leave a thread's start routine, so both catches end the process with a message.
// The result goes back through `arg`; the returned null is not used.
void* run_context_thread(void* arg) {
  auto* thread = static_cast<ContextThread*>(arg);
  try {
    thread->context.emplace((*thread->body)());
  } catch (const std::exception& error) {
    fatal(std::string("building the configuration failed: ") + error.what());
  } catch (...) {
    fatal("building the configuration failed");
  }
  return nullptr;
}

// Two copies on one data folder would each keep the store in memory, and the
// last save would win: a start that cannot hold the claim does not run.
void claim_run(shell::Builder& builder, std::string_view identifier) {
  using Outcome = shell::InstanceClaim::Outcome;
  const auto claimed = builder.claim_instance(identifier);
  if (!claimed) {
    shell::write_line("[quibblepad] cannot take the data folder's lock (" +
                      claimed.error().message +
                      "); this copy exits, so that two copies never write one store");
    std::exit(kStartFailedExitCode);
  }
  switch (claimed->outcome) {
    case Outcome::Claimed:
      // A claim can succeed and still carry a problem: this copy runs on, and only later starts
      // lose the means to ask for its panel.
      if (!claimed->problem.empty()) {
        shell::write_line("[quibblepad] a later start cannot ask this copy to open its panel (" +
                          claimed->problem + ")");
      }
      return;
    case Outcome::HandedOver:
      shell::write_line(
          "[quibblepad] Quibblepad is already running on this data folder; it was asked to "
          "open its panel, and this copy exits");
      std::exit(0);
    case Outcome::HeldElsewhere:
      shell::write_line(
          "[quibblepad] Quibblepad is already running on this data folder, and it could not "
          "be asked to open its panel (" +
          claimed->problem + "); this copy exits");
      std::exit(kStartFailedExitCode);
    case Outcome::Unanswered:
      // A stopped or hung copy: saying it was asked would promise a panel
      // that does not open.
      shell::write_line(
          "[quibblepad] Quibblepad is already running on this data folder, but it does not "
          "answer: it was asked to open its panel, and " +
          claimed->problem + "; this copy exits");
      std::exit(kHolderSilentExitCode);
  }
}

}  // namespace

// Pthread calls return their error number instead of setting errno, and that number is passed on.
// Failures after the thread has started are fatal and do not come back as an error.
std::expected<config::AppContext, int> build_context_on_thread(
    std::size_t stack_bytes, const std::function<config::AppContext()>& body) {
  pthread_attr_t attr;
  if (const int error = pthread_attr_init(&attr); error != 0) return std::unexpected(error);
  ContextThread thread{&body, std::nullopt};
  pthread_t id{};
  // A stack size the system refuses skips pthread_create, and its error takes the same way out.
  // The attributes are destroyed on both paths, which a thread already created does not notice.
  int error = pthread_attr_setstacksize(&attr, stack_bytes);
  if (error == 0) error = pthread_create(&id, &attr, &run_context_thread, &thread);
  pthread_attr_destroy(&attr);
  if (error != 0) return std::unexpected(error);
  // `thread` lives in this stack frame and the worker writes to it. Returning without a completed
  // join could leave the worker writing into a dead frame, so a failed join stops the process.
  if (const int join_error = pthread_join(id, nullptr); join_error != 0) {
    fatal(std::string("the configuration thread could not be joined: ") +
          std::strerror(join_error));
  }
  if (!thread.context) fatal("building the configuration failed");
  return std::move(*thread.context);
}

void register_app(shell::Builder& builder, const platform::Ports& ports,
                  std::shared_ptr<AppState> state) {
  builder.register_facility(shell::facilities::make_opener());
  builder.register_facility(shell::facilities::make_positioner());
  builder.register_facility(shell::facilities::make_store());
  builder.register_facility(shell::facilities::make_http());
  builder.register_facility(shell::facilities::make_autostart());
  builder.register_facility(shell::facilities::make_clipboard());
  builder.on_window_event([state](shell::Window& window, const shell::WindowEvent& event) {
    handle_window_event(*state->panel, window, event);
  });
  builder.on_invoke(
      [&ports, state](shell::CommandCall& call) { return handle_invoke(ports, *state, call); });
  // Setup receives the shared pointer, not a reference, because the tray handlers and the delayed
  // opening hold the panel's state after the hook has returned.
  builder.on_setup([state](shell::AppHandle app) { setup_app(app, state->panel); });
  builder.on_reopen([state](shell::AppHandle app) { show_panel(app, *state->panel); });
}

void run_app(shell::Builder& builder, const platform::Ports& ports) {
  register_app(builder, ports);
  auto context = build_context_on_thread(
      kConfigThreadStackBytes, [] { return config::generate_context(config::embedded_assets()); });
  if (!context) {
    fatal(std::string("unable to create thread with 8MiB stack: ") +
          std::strerror(context.error()));
  }
  // The identifier has to be read before the context is moved into build. When it is empty no
  // claim is made, and nothing here keeps a second copy from running.
  if (!context->identifier.empty()) claim_run(builder, context->identifier);
  auto application = builder.build(std::move(*context));
  if (!application) {
    // The desktop is missing or refused us: a condition of where the
    // program was started, not a fault of its own, so no core is left.
    shell::write_line("[quibblepad] error while running Quibblepad: " +
                      application.error().message);
    std::exit(kStartFailedExitCode);
  }
  const int code = (*application)->run();
  // run() has ended the shell's threads and done its exit work; the
  // application goes before the process's own static objects.
  application->reset();
  // std::exit does not destroy local variables, so without the reset above this handle on the
  // application would never be released.
  std::exit(code);
}

// The results are discarded on purpose: start-up goes on without the activation policy, the
// workspace setting or the tray icon, and install_tray reports its own failure.
void setup_app(const shell::AppHandle& app, const std::shared_ptr<PanelState>& state) {
  static_cast<void>(app->set_activation_policy(shell::ActivationPolicy::Accessory));
  if (const auto panel = app->find_window("panel")) {
    static_cast<void>(panel->set_visible_on_all_workspaces(true));
  }
  if (env_present(kOpenPanelVar)) app->runtime().spawn(delayed_open_panel(app, state));
  static_cast<void>(install_tray(app, state));
}

// Both parameters are taken by value because the coroutine goes on after setup_app has returned;
// references would dangle across the wait. Since it toggles, a panel already visible by then is
// hidden.
asio::awaitable<void> delayed_open_panel(shell::AppHandle app, std::shared_ptr<PanelState> state) {
  co_await app->runtime().sleep_for(kOpenPanelDelay);
  toggle_panel(app, *state);
}

}  // namespace qp
