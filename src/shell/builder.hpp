// Building the application: facilities and handlers are registered on the
// builder, then the application is built from the compiled-in context.
#pragma once

#include <functional>
#include <memory>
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
  // Claims the run for this user and `identifier` until the process ends:
  // false when another running process holds the claim; an error when it
  // cannot be told.
  virtual ShellResult<bool> claim_instance(std::string_view identifier) = 0;
  virtual ShellResult<std::unique_ptr<Application>> build(config::AppContext context) = 0;
};

}  // namespace qp::shell
