/*
 * Turns an executable path into the text of an XDG autostart entry and reads such text back. For
 * writing, running_executable() can supply the path, exec_argument() quotes and escapes it, and
 * autostart_entry() sets the result into the fixed lines. For reading, read_autostart_entry()
 * walks the lines, value_of() picks out keys and exec_program() recovers the path from the Exec
 * value. The functions share no state, but the two directions must stay inverse: if one changes
 * its escaping alone, a written entry no longer yields the path it was made from.
 */
#include "shell/facilities/autostart_entry.hpp"

#include <sys/auxv.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace qp::shell::facilities {

namespace {

// Each sequence is decoded to its code point, so overlong forms, surrogates and values above
// 0x10FFFF are refused along with malformed bytes. Empty text passes.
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
    // Must come before the continuation bytes are read, since a sequence cut off by the end of the
    // text would index past it.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Indexed by sequence length: the smallest code point that needs that many bytes. The bytes C0
    // 80 decode to 0 with length 2, below 0x80, and are refused as overlong.
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// The value of `key` on `line` ("Key = value"), if the line sets that key.
std::optional<std::string_view> value_of(std::string_view line, std::string_view key) {
  if (!line.starts_with(key)) return std::nullopt;
  auto rest = line.substr(key.size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  // The key was matched only as a prefix; requiring '=' here rules out longer keys. For "Exec", a
  // line "ExecFoo=x" leaves "Foo=x" and gives nothing.
  if (!rest.starts_with('=')) return std::nullopt;
  rest.remove_prefix(1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r')) rest.remove_suffix(1);
  return rest;
}

// A string value with its escapes undone: \s is a space; \n, \t, \r and \\ as in C.
std::string unescaped_string(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash that ends the value has nothing to escape and is kept as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      text += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's':
        text += ' ';
        break;
      case 'n':
        text += '\n';
        break;
      case 't':
        text += '\t';
        break;
      case 'r':
        text += '\r';
        break;
      case '\\':
        text += '\\';
        break;
      default:
        // An unknown escape keeps its backslash, so a sequence such as \" reaches the quoting step
        // of exec_program() intact.
        text += '\\';
        text += value[i];
    }
  }
  return text;
}

}  // namespace

// Undoes the layers in the reverse of the order exec_argument() applies them: string escapes
// first, then quoting, then doubled percent signs. Only the first argument is read; text after it
// is ignored.
std::optional<std::string> exec_program(std::string_view exec_value) {
  const std::string line = unescaped_string(exec_value);
  std::size_t i = line.find_first_not_of(' ');
  if (i == std::string::npos) return std::nullopt;
  std::string program;
  if (line[i] == '"') {
    for (++i;; ++i) {
      if (i == line.size()) return std::nullopt;
      const char c = line[i];
      if (c == '"') break;
      if (c == '\\' && i + 1 < line.size()) {
        const char next = line[i + 1];
        // Inside quotes a backslash escapes just these four characters; before another character
        // it stands for itself.
        if (next == '"' || next == '`' || next == '$' || next == '\\') {
          program += next;
          ++i;
          continue;
        }
      }
      program += c;
    }
  } else {
    // Without a later space find() gives npos, and npos - i is still larger than what remains, so
    // substr() takes the rest of the line.
    program = line.substr(i, line.find(' ', i) - i);
  }
  std::string unpercented;
  for (std::size_t k = 0; k < program.size(); ++k) {
    unpercented += program[k];
    // Skips the second sign of a pair: "100%%" gives "100%", while a lone '%' stays.
    if (program[k] == '%' && k + 1 < program.size() && program[k + 1] == '%') ++k;
  }
  return unpercented;
}

AutostartEntryFacts read_autostart_entry(std::string_view contents) {
  AutostartEntryFacts facts;
  bool in_main_group = false;
  std::size_t start = 0;
  while (start < contents.size()) {
    auto end = contents.find('\n', start);
    if (end == std::string_view::npos) end = contents.size();
    auto line = contents.substr(start, end - start);
    // Without a final newline, end is the size, so start passes it and the loop ends after this
    // last line.
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with('[')) {
      // Another group header switches reading off again, so an Exec key of a different group
      // cannot replace the main one.
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    // Either key can only set the flag; a later "Hidden=false" does not clear it. The comparison
    // is exact, so "True" does not count.
    if (value_of(line, "Hidden") == "true") facts.switched_off = true;
    if (value_of(line, "X-GNOME-Autostart-enabled") == "false") facts.switched_off = true;
    // The last Exec line wins, even when it yields no program.
    if (const auto exec = value_of(line, "Exec")) facts.program = exec_program(*exec);
  }
  return facts;
}

std::expected<std::string, std::string> exec_argument(std::string_view argument) {
  if (!valid_utf8(argument)) return std::unexpected(std::string("the path is not UTF-8"));
  // First the quoting rule of the Exec key...
  std::string quoted = "\"";
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    // Newline, tab and carriage return pass because the second step has escapes for them. Bytes
    // from 0x80 up were already checked as UTF-8.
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
  // Backslashes added by the quoting are doubled here too: a$b becomes "a\$b" after the first step
  // and "a\\$b" after this one. A backslash in the path ends up as four.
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

// A relative name is resolved against the current working folder, so call this before anything
// changes that folder.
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
