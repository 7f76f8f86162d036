// The shell's accelerator notation ("CmdOrCtrl+Q", "Shift+Alt+F4") read into
// modifiers and a key name, for showing beside a menu item.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qp::shell::gtk {

struct Accelerator {
  bool control = false;  // CmdOrCtrl, Cmd, Ctrl, ...: Control on Linux
  bool shift = false;
  bool alt = false;
  bool super = false;
  // One character ("q", ",") in lower case, or a key name ("F4", "Enter").
  std::string key;
};

std::optional<Accelerator> parse_accelerator(std::string_view text);

}  // namespace qp::shell::gtk
