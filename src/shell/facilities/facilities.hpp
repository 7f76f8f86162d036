// The six facilities the program registers at start-up, and the shell's own
// modules. Each factory without arguments gives the facility as the program
// uses it; the options are there for tests.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/permissions.hpp"
#include "shell/facilities/app_dirs.hpp"
#include "shell/facility.hpp"

namespace qp::shell::facilities {

struct OpenerOptions {
  std::optional<config::UrlScope> scope;  // default: the compiled-in opener scope
  std::string handler = "xdg-open";       // the default handler, found on PATH
};

struct StoreFacilityOptions {
  std::filesystem::path root;  // default (empty): the application-data folder
};

struct HttpOptions {
  std::optional<config::UrlScope> scope;  // default: the compiled-in HTTP scope
  std::filesystem::path cookie_file;      // default (empty): "<cache folder>/.cookies"
};

struct AutostartOptions {
  std::filesystem::path autostart_dir;  // default (empty): "<config home>/autostart"
  std::filesystem::path executable;     // default (empty): the running executable
};

std::unique_ptr<Facility> make_opener();
std::unique_ptr<Facility> make_opener(OpenerOptions options);
std::unique_ptr<Facility> make_positioner();
std::unique_ptr<Facility> make_store();
std::unique_ptr<Facility> make_store(StoreFacilityOptions options);
std::unique_ptr<Facility> make_http();
std::unique_ptr<Facility> make_http(HttpOptions options);
// A per-user login entry that starts the running executable, no extra arguments.
std::unique_ptr<Facility> make_autostart();
std::unique_ptr<Facility> make_autostart(AutostartOptions options);
// Text to the desktop's clipboard, at most kMaxClipboardTextBytes of it.
std::unique_ptr<Facility> make_clipboard();
inline constexpr std::size_t kMaxClipboardTextBytes = 64 * 1024;
inline constexpr std::string_view kClipboardTextTooLongText =
    "the text is too long for the clipboard";

// The shell's own modules (event, window) that every shell registers itself,
// beside the six facilities the program registers.
std::vector<std::unique_ptr<Facility>> core_modules();

}  // namespace qp::shell::facilities
