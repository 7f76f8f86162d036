#include "platform/linux/desktop_entries.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>

#include "shell/regular_file.hpp"

namespace qp::platform::linux_stand_in {
namespace fs = std::filesystem;
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Exec's program: its first word (quotes removed), past an "env" and its
// VAR=value words, reduced to the file name.
std::string program_of_exec(std::string_view exec) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, in_word = false;
  for (char c : exec) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  std::size_t first = 0;
  if (first < words.size() && fs::path(words[first]).filename() == "env") {
    ++first;
    while (first < words.size() && words[first].find('=') != std::string::npos) ++first;
  }
  if (first >= words.size()) return {};
  return fs::path(words[first]).filename().string();
}

// An entry that is not a regular file (a named pipe would hold the reader in
// open for good) is unreadable and skipped like any other.
std::optional<std::string> read_file(const fs::path& path) {
  auto text = shell::read_regular_file(path);
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace

std::optional<DesktopEntry> parse_desktop_entry(std::string_view text, std::string id,
                                                std::string_view language) {
  const std::string language_only(language.substr(0, language.find('_')));
  std::string name, name_language, name_language_only, type, exec, wm_class;
  bool hidden = false, in_main_group = false;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    std::string_view view = trim(line);
    if (view.empty() || view.front() == '#') continue;
    if (view.front() == '[') {
      in_main_group = view == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    const auto equals = view.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trim(view.substr(0, equals));
    const std::string value(trim(view.substr(equals + 1)));
    if (key == "Name")
      name = value;
    else if (!language.empty() && key == "Name[" + std::string(language) + "]")
      name_language = value;
    else if (!language_only.empty() && key == "Name[" + language_only + "]")
      name_language_only = value;
    else if (key == "Type")
      type = value;
    else if (key == "Exec")
      exec = value;
    else if (key == "StartupWMClass")
      wm_class = value;
    else if (key == "Hidden")
      hidden = value == "true";
  }
  if (type != "Application" || hidden) return std::nullopt;
  std::string shown = !name_language.empty()        ? name_language
                      : !name_language_only.empty() ? name_language_only
                                                    : name;
  if (shown.empty()) return std::nullopt;
  return DesktopEntry{std::move(id), std::move(shown), std::move(wm_class), program_of_exec(exec)};
}

std::vector<fs::path> application_folders() {
  auto variable = [](const char* key) -> std::string {
    const char* value = std::getenv(key);
    return value != nullptr ? value : "";
  };
  std::vector<fs::path> folders;
  std::string home = variable("XDG_DATA_HOME");
  if (home.empty() && !variable("HOME").empty()) home = variable("HOME") + "/.local/share";
  if (!home.empty()) folders.push_back(fs::path(home) / "applications");
  std::string dirs = variable("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  std::istringstream parts(dirs);
  for (std::string dir; std::getline(parts, dir, ':');) {
    if (!dir.empty()) folders.push_back(fs::path(dir) / "applications");
  }
  return folders;
}

std::string user_language() {
  std::string value;
  for (const char* key : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* set = std::getenv(key);
    if (set != nullptr && *set != '\0') {
      value = set;
      break;
    }
  }
  value = value.substr(0, value.find_first_of(".@"));
  if (value == "C" || value == "POSIX") return {};
  return value;
}

DesktopEntries::DesktopEntries(std::vector<fs::path> folders, std::string language)
    : folders_(std::move(folders)), language_(std::move(language)) {}

bool DesktopEntries::stale() const {
  // File times advance in coarse steps: a change in the same step as the
  // last reading leaves the time as it was, so recent times are not trusted.
  constexpr auto kTimeStep = std::chrono::seconds(2);
  for (const auto& seen : seen_) {
    if (seen.exists && seen.modified + kTimeStep >= read_at_) return true;
    std::error_code error;
    const auto modified = fs::last_write_time(seen.path, error);
    if (!error != seen.exists || (!error && modified != seen.modified)) return true;
  }
  return false;
}

void DesktopEntries::refresh() {
  read_at_ = fs::file_time_type::clock::now();
  seen_.clear();
  entries_.clear();
  std::set<std::string> ids;
  auto note = [this](const fs::path& path) {
    std::error_code error;
    const auto modified = fs::last_write_time(path, error);
    seen_.push_back({path, error ? fs::file_time_type{} : modified, !error});
  };
  for (const auto& folder : folders_) {
    note(folder);
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, error);
    if (error) continue;
    std::vector<fs::path> files;
    for (auto it = walk; it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (error) break;
      if (it->is_directory(error))
        note(it->path());
      else if (it->path().extension() == ".desktop")
        files.push_back(it->path());
    }
    std::ranges::sort(files);
    for (const auto& file : files) {
      // The desktop file id: the path below the folder, "/" turned into "-".
      std::string id = file.lexically_relative(folder).string();
      std::ranges::replace(id, '/', '-');
      if (!ids.insert(id).second) continue;  // an earlier folder's entry wins
      note(file);
      auto text = read_file(file);
      if (!text) continue;
      if (auto entry = parse_desktop_entry(*text, id, language_)) {
        entries_.push_back(std::move(*entry));
      }
    }
  }
  loaded_ = true;
}

std::optional<DesktopEntry> DesktopEntries::match(const WindowProgram& program) {
  if (!loaded_ || stale()) refresh();
  auto is_window = [&](std::string_view text, bool ignore_case) {
    auto same = [&](std::string_view other) {
      return !other.empty() && (ignore_case ? equal_ignoring_case(text, other) : text == other);
    };
    return same(program.instance) || same(program.wm_class);
  };
  for (const auto& entry : entries_) {
    if (!entry.startup_wm_class.empty() && is_window(entry.startup_wm_class, false)) return entry;
  }
  for (const auto& entry : entries_) {
    std::string_view stem = entry.id;
    if (stem.ends_with(".desktop")) stem.remove_suffix(8);
    if (is_window(stem, true)) return entry;
  }
  const std::string executable = fs::path(program.executable).filename().string();
  if (executable.empty()) return std::nullopt;
  for (const auto& entry : entries_) {
    if (entry.exec_program == executable) return entry;
  }
  return std::nullopt;
}

}  // namespace qp::platform::linux_stand_in
