#include "shell/facilities/autostart_entry.hpp"

#include <sys/auxv.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace qp::shell::facilities {

namespace {

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (byte < 0x80) {
      ++i;
      continue;
    } else if ((byte & 0xE0) == 0xC0) {
      length = 2;
      code = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3;
      code = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4;
      code = byte & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

std::expected<std::string, std::string> exec_argument(std::string_view argument) {
  if (!valid_utf8(argument)) return std::unexpected(std::string("the path is not UTF-8"));
  // First the quoting rule of the Exec key...
  std::string quoted = "\"";
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n' && c != '\t' && c != '\r') || byte == 0x7F) {
      return std::unexpected(std::string("the path holds a control character"));
    }
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // ...then the escapes of a string value, applied on top.
  std::string value;
  for (const char c : quoted) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
    }
  }
  return value;
}

std::expected<std::string, std::string> autostart_entry(const std::filesystem::path& executable) {
  if (!executable.is_absolute()) {
    return std::unexpected(std::string("the executable path must be absolute"));
  }
  auto exec = exec_argument(executable.string());
  if (!exec) return std::unexpected(exec.error());
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=Quibblepad\n"
         "Comment=Starts Quibblepad when you log in\n"
         "Exec=" +
         *exec +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::expected<std::filesystem::path, std::string> running_executable() {
  // The file name the kernel was asked to run, resolved to the real file.
  const auto* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (name == nullptr || name[0] == '\0') {
    return std::unexpected(std::string("the running executable is unknown"));
  }
  char resolved[PATH_MAX];
  if (::realpath(name, resolved) == nullptr) {
    return std::unexpected(std::string("cannot resolve the running executable: ") +
                           std::strerror(errno));
  }
  return std::filesystem::path(resolved);
}

}  // namespace qp::shell::facilities
