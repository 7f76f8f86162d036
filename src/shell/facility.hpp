// A facility of the shell: a module of "plugin:<module>|<command>" commands.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "shell/command_call.hpp"

namespace qp::shell {

class App;

class Facility {
 public:
  virtual ~Facility() = default;

  // The module name in "plugin:<module>|<command>", e.g. "store".
  virtual std::string_view module() const = 0;

  // Called once the application exists, before any window is created; and
  // with nullptr at the end of the run, when the facility must let go of it.
  virtual void attach(std::shared_ptr<App> /*app*/) {}

  // Called only after the permission table allowed the call. Must answer it
  // through call.resolver (possibly later, from another thread).
  virtual void handle(std::string_view command, CommandCall call) = 0;

  // Whether `command` has a handler here (any other is refused as not supported).
  virtual bool serves(std::string_view command) const = 0;

  // The facility's exit work; runs before the event loop returns.
  virtual void on_exit() {}
};

// One row of a facility's command table: the command's name and what runs it.
template <class Run>
struct CommandRoute {
  std::string_view command;
  Run run;
};

// What runs `command`, or nullptr when the table has no row for it.
template <class Run, std::size_t N>
const Run* route_of(const CommandRoute<Run> (&routes)[N], std::string_view command) {
  for (const auto& route : routes) {
    if (route.command == command) return &route.run;
  }
  return nullptr;
}

}  // namespace qp::shell
