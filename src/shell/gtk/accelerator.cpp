/*
 * Splits the text at plus signs, matches every part but the last against the modifier names in any
 * letter case, and takes the last part as the key. An unknown modifier or a missing key gives no
 * accelerator, never a partial one.
 */
#include "shell/gtk/accelerator.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace qp::shell::gtk {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Splits at '+', keeping a '+' that is itself the key ("Ctrl++", "+").
std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A plus sign at the start of a part stays in it: "Ctrl++" gives "Ctrl" and "+", while "Ctrl+"
    // ends in an empty part, refused below as a missing key.
    if (text[i] != '+' || i == start) continue;
    parts.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

std::optional<Accelerator> parse_accelerator(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto parts = split(text);
  Accelerator accelerator;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string modifier = lower(parts[i]);
    if (modifier == "cmdorctrl" || modifier == "commandorcontrol" || modifier == "cmd" ||
        modifier == "command" || modifier == "ctrl" || modifier == "control") {
      accelerator.control = true;
    } else if (modifier == "shift") {
      accelerator.shift = true;
    } else if (modifier == "alt" || modifier == "option") {
      accelerator.alt = true;
    } else if (modifier == "super" || modifier == "meta") {
      accelerator.super = true;
    } else {
      return std::nullopt;
    }
  }
  const std::string_view key = parts.back();
  if (key.empty()) return std::nullopt;
  // Only one-byte keys are lowered, so "Q" becomes "q" but "F4" keeps its spelling.
  accelerator.key = key.size() == 1 ? lower(key) : std::string(key);
  return accelerator;
}

}  // namespace qp::shell::gtk
