/*
 * Works out the per-user base directories from the environment, falling back to the home
 * directory, and adds the application's identifier for its own data and cache. Paths are only
 * computed; nothing is created.
 */
#include "shell/facilities/app_dirs.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qp::shell::facilities {

namespace {

std::filesystem::path home_dir() {
  // An unset, empty or relative HOME falls through to the password database, and then to the root.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "/";
}

// The base directory of `variable` per the XDG rules: only an absolute value counts.
std::filesystem::path xdg_base(const char* variable, const char* fallback_below_home) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    return value;
  }
  // With HOME=/home/u and XDG_DATA_HOME unset, data_home() gives /home/u/.local/share.
  return home_dir() / fallback_below_home;
}

}  // namespace

std::filesystem::path data_home() { return xdg_base("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path app_data_dir() { return data_home() / std::string(kAppIdentifier); }

std::filesystem::path app_cache_dir() {
  return xdg_base("XDG_CACHE_HOME", ".cache") / std::string(kAppIdentifier);
}

std::filesystem::path config_home() { return xdg_base("XDG_CONFIG_HOME", ".config"); }

}  // namespace qp::shell::facilities
