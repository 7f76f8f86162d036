// Reading an AppKind argument: exactly "app" or "process".
#pragma once

#include <array>
#include <string_view>

#include "commands/app_kind.hpp"
#include "shell/command_args.hpp"

namespace qp {

inline shell::ArgRead<AppKind> arg_app_kind(const shell::CommandCall& call,
                                            std::string_view command, std::string_view key) {
  // The order is tied to the return below, which takes index 0 as App and any other index as
  // Process. Swapping the names would swap the kinds, and a third name would read as Process.
  static constexpr std::array<std::string_view, 2> kNames{app_kind_name(AppKind::App),
                                                          app_kind_name(AppKind::Process)};
  auto index = shell::arg_variant(call, command, key, kNames);
  if (!index) return std::unexpected(std::move(index.error()));
  return *index == 0 ? AppKind::App : AppKind::Process;
}

}  // namespace qp
