// The two kinds of entry of the running-apps list: "app" (a regular
// application) and "process" (a plain process of the user).
#pragma once

#include <string_view>

namespace qp {

enum class AppKind { App, Process };

constexpr std::string_view app_kind_name(AppKind kind) {
  return kind == AppKind::App ? "app" : "process";
}

}  // namespace qp
