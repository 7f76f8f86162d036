// The window records of the compiled-in configuration.
#pragma once

#include <optional>
#include <string>

namespace qp::config {

enum class TitleBarStyle { Visible = 0, Transparent = 1, Overlay = 2 };

// Sizes are logical points. Defaults are the shell's values for a field a
// record leaves unset.
struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  bool center = false;
  bool resizable = true;
  bool focus = true;
  bool transparent = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  bool shadow = true;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  bool create = true;
};

}  // namespace qp::config
