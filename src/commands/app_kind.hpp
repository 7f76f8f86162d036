// The two kinds of entry of the running-apps list: "app" (a regular
// application) and "process" (a plain process of the user).
#pragma once

#include <optional>
#include <string_view>

namespace qp {

enum class AppKind { App, Process };

constexpr std::string_view app_kind_name(AppKind kind) {
  return kind == AppKind::App ? "app" : "process";
}

// Exactly "app" or "process"; anything else is nothing.
constexpr std::optional<AppKind> parse_app_kind(std::string_view text) {
  if (text == "app") return AppKind::App;
  if (text == "process") return AppKind::Process;
  return std::nullopt;
}

}  // namespace qp
