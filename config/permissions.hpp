// The compiled-in permission table: which shell commands the program's
// windows may call, and the URL scopes of the HTTP client and the opener.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qp::config {

struct UrlScope {
  std::vector<std::string> allow;  // URL patterns; "*" matches any rest
  std::vector<std::string> deny;
};

struct PermissionTable {
  std::vector<std::string> windows;           // exact window labels
  bool own_pages_only = true;                 // no remote address may call through it
  std::vector<std::string> allowed_commands;  // "plugin:<module>|<command>"
  UrlScope http_scope;
  UrlScope opener_scope;
};

// The host of the maker's web service (a setting of the build).
std::string_view service_host();

PermissionTable default_permission_table();

// The allowed commands that come with the granted default sets but that no
// module of this shell has a handler for (the program never calls them; a
// call is refused as not supported). Every other allowed command is served.
std::vector<std::string> granted_not_served();

}  // namespace qp::config
