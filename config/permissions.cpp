#include "config/permissions.hpp"

namespace qp::config {

PermissionTable default_permission_table() {
  PermissionTable table;
  table.windows = {"panel", "settings", "welcome"};
  return table;
}

}  // namespace qp::config
