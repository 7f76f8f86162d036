// The compiled-in permission table: which shell commands the program's
// windows may call, and the URL scopes of the HTTP client and the opener.
#pragma once

#include <string>
#include <vector>

namespace qp::config {

struct UrlScope {
  std::vector<std::string> allow;  // URL patterns; "*" matches any rest
  std::vector<std::string> deny;
};

struct PermissionTable {
  std::vector<std::string> windows;           // exact window labels
  std::vector<std::string> allowed_commands;  // "plugin:<module>|<command>"
  UrlScope http_scope;
  UrlScope opener_scope;
};

PermissionTable default_permission_table();

}  // namespace qp::config
