// The compiled-in context of the application, built once at start-up.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/asset_table.hpp"
#include "config/permissions.hpp"
#include "config/window_config.hpp"
#include "project_version.hpp"

namespace qp::config {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build;
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

// The version's text, "MAJOR.MINOR.PATCH[-PRE.RELEASE][+BUILD]" (also how
// GoogleTest prints it).
std::ostream& operator<<(std::ostream& out, const SemVer& version);

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string crate_name;  // lower-case name
  std::string authors;
  std::string description;
};

struct AppContext {
  std::string product_name;
  SemVer version;
  std::string identifier;
  PackageInfo package_info;
  std::vector<WindowConfig> windows;
  std::string content_security_policy;
  std::span<const std::uint8_t> default_window_icon_rgba;  // 32 x 32 RGBA
  PermissionTable permissions;
  AssetTable assets;
};

// Builds the whole context; a version text that does not parse stops the program.
AppContext generate_context(AssetTable assets);

// `text` as a semantic version, or a stop of the program with a diagnostic.
SemVer version_or_stop(std::string_view text);

}  // namespace qp::config
