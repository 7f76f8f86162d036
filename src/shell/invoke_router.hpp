// Routes a page's command call: the program's own commands to the invoke
// handler, the shell's "plugin:<module>|<command>" commands through the
// permission table to their facility.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "config/permissions.hpp"
#include "shell/builder.hpp"
#include "shell/facility.hpp"

namespace qp::shell {

class InvokeRouter {
 public:
  InvokeRouter(const config::PermissionTable& permissions, InvokeHandler handler);

  void add_facility(std::unique_ptr<Facility> facility);
  void attach(const AppHandle& app);
  void run_exit_work();
  // At the end of the run: every facility lets go of the application.
  void detach();

  // `from_own_page`: the calling page was served from the program's own scheme.
  void route(CommandCall call, bool from_own_page);

  // Whether the shell command `name` ("plugin:<module>|<command>") reaches a
  // module that has a handler for it.
  bool serves(std::string_view name) const;

 private:
  const config::PermissionTable& permissions_;
  InvokeHandler handler_;
  std::map<std::string, std::unique_ptr<Facility>, std::less<>> facilities_;
};

// The shell's texts for refused calls.
std::string not_found_text(std::string_view command);
std::string not_allowed_text(std::string_view command, std::string_view window_label);
std::string unsupported_text(std::string_view command);
inline constexpr std::string_view kForeignOriginText =
    "calls are accepted only from the program's own pages";

}  // namespace qp::shell
