// The program's folders under the XDG base directories, named by its identifier.
#pragma once

#include <filesystem>
#include <string_view>

namespace qp::shell::facilities {

inline constexpr std::string_view kAppIdentifier = "fun.quibblepad.app";

// $XDG_DATA_HOME (when set to an absolute path) or ~/.local/share.
std::filesystem::path data_home();
// data_home() + identifier.
std::filesystem::path app_data_dir();
// $XDG_CACHE_HOME or ~/.cache, + identifier.
std::filesystem::path app_cache_dir();
// $XDG_CONFIG_HOME or ~/.config (the autostart folder lives below it).
std::filesystem::path config_home();

}  // namespace qp::shell::facilities
