// Building the application: facilities and handlers are registered on the
// builder, then the application is built from the compiled-in context.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "config/app_context.hpp"
#include "shell/app.hpp"
#include "shell/command_call.hpp"
#include "shell/facility.hpp"

namespace qp::shell {

// Taken (true): the handler answers the call, now or later. Refused (false):
// the call is left unanswered and the shell rejects it with its not-found text.
using InvokeHandler = std::function<bool(CommandCall& call)>;
using WindowEventHandler = std::function<void(Window& window, const WindowEvent& event)>;
using SetupHandler = std::function<void(AppHandle app)>;
// A later start of the program asked the running one to show itself.
using ReopenHandler = std::function<void(AppHandle app)>;

// How a start's claim on the run ended.
struct InstanceClaim {
  enum class Outcome {
    Claimed,        // this process holds the claim until it ends
    HandedOver,     // another process holds it and was asked to show itself
    HeldElsewhere,  // another process holds it and could not be asked
    Unanswered,     // another process holds it, was asked, and did not say it showed itself
  };
  Outcome outcome = Outcome::Claimed;
  // Claimed: why later starts cannot ask this one to show itself, if they
  // cannot. HeldElsewhere: why the holder could not be asked. Unanswered:
  // how long it was waited for.
  std::string problem;
};

class Application {
 public:
  virtual ~Application() = default;
  virtual AppHandle handle() = 0;
  // Runs the event loop on the calling (main) thread; returns its exit code.
  virtual int run() = 0;
};

class Builder {
 public:
  virtual ~Builder() = default;
  virtual void register_facility(std::unique_ptr<Facility> facility) = 0;
  virtual void on_window_event(WindowEventHandler handler) = 0;
  virtual void on_invoke(InvokeHandler handler) = 0;
  virtual void on_setup(SetupHandler handler) = 0;
  // Called on the main thread, once the setup hook has run, each time later
  // starts asked this one to show itself (several asks at once call it once).
  virtual void on_reopen(ReopenHandler handler) = 0;
  // Claims the run for `identifier` and the user's data folder until the
  // process ends; when another running process holds the claim, asks that one
  // to show itself. An error when the claim can be neither taken nor refused.
  virtual ShellResult<InstanceClaim> claim_instance(std::string_view identifier) = 0;
  virtual ShellResult<std::unique_ptr<Application>> build(config::AppContext context) = 0;
};

}  // namespace qp::shell
