/*
 * Finds the desktop entry that belongs to a window. DesktopEntries::match first rereads the
 * application folders when stale() sees a change, then makes three passes over the windows: by
 * window class and instance, by executable for those still without an entry, and a last one that
 * settles entries claimed by several classes. The order matters, because the second pass leaves
 * out entries the first one took. Between the passes an entry is an index into entries_, which a
 * refresh would invalidate.
 */
#include "platform/linux/desktop_entries.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "shell/regular_file.hpp"

namespace qp::platform::linux_stand_in {
namespace fs = std::filesystem;
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // The carriage return goes too, since getline leaves it at the end of a line in a file with CRLF
  // endings.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // The cast keeps bytes above 127 from reaching tolower as negative values, which would be
    // undefined behaviour.
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

struct ExecProgram {
  std::string name;    // the program's file name, or empty
  bool plain = false;  // nothing but field codes follow it
};

// A field code of Exec, which the launcher replaces by files, addresses, the
// icon, the name or the entry's location ("%%" is a literal "%").
bool is_field_code(std::string_view word) {
  return word.size() == 2 && word[0] == '%' &&
         std::string_view("fFuUickdDnNvm").find(word[1]) != std::string_view::npos;
}

// Exec's program: its first word (quotes removed), past an "env" and its
// VAR=value words, reduced to the file name.
ExecProgram program_of_exec(std::string_view exec) {
  // For example, env LANG=C "/opt/my app/run" %U splits into four words; env and LANG=C are passed
  // over, the name becomes run, and plain is true because just %U follows.
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, in_word = false;
  for (char c : exec) {
    if (c == '"') {
      quoted = !quoted;
      // A quote starts a word by itself, so an empty pair of quotes still counts as an argument.
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // gathered.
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
  // An empty Exec, or an env with nothing to run, gives an empty name, which program_match can
  // never equal.
  if (first >= words.size()) return {};
  const bool plain =
      std::all_of(words.begin() + static_cast<std::ptrdiff_t>(first) + 1, words.end(),
                  [](const std::string& w) { return is_field_code(w); });
  return {fs::path(words[first]).filename().string(), plain};
}

// An entry that is not a regular file (a named pipe would hold the reader in
// open for good), or one far larger than any real entry, is unreadable and
// skipped like any other.
std::optional<std::string> read_file(const fs::path& path) {
  auto text = shell::read_regular_file(path, kMaxEntryBytes);
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace

std::optional<DesktopEntry> parse_desktop_entry(std::string_view text, std::string id,
                                                std::string_view language) {
  // For "de_AT" this is "de"; without an underscore it is the whole language.
  const std::string language_only(language.substr(0, language.find('_')));
  std::string name, name_language, name_language_only, type, exec, wm_class;
  bool hidden = false, in_main_group = false;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    std::string_view view = trim(line);
    if (view.empty() || view.front() == '#') continue;
    if (view.front() == '[') {
      // Other groups, such as those for desktop actions, may have a Name and Exec of their own,
      // which would otherwise overwrite the main ones.
      in_main_group = view == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    const auto equals = view.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trim(view.substr(0, equals));
    const std::string value(trim(view.substr(equals + 1)));
    // A key that appears twice in the group keeps its last value.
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
  // With "de_AT" the order is Name[de_AT], Name[de], then the plain Name; an empty translation
  // counts as absent.
  std::string shown = !name_language.empty()        ? name_language
                      : !name_language_only.empty() ? name_language_only
                                                    : name;
  if (shown.empty()) return std::nullopt;
  auto program = program_of_exec(exec);
  return DesktopEntry{std::move(id), std::move(shown), std::move(wm_class), std::move(program.name),
                      program.plain};
}

// Takes the first non-empty one of class, instance and title, then the executable's file name; the
// result is empty when that is missing too.
std::string name_without_entry(const WindowProgram& program, std::string_view title) {
  for (std::string_view name :
       {std::string_view(program.wm_class), std::string_view(program.instance), title}) {
    if (!name.empty()) return std::string(name);
  }
  return fs::path(program.executable).filename().string();
}

// The order is a ranking: refresh keeps the first file it meets for an id, so the user's own
// folder comes before the system ones.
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
    // An empty part, as in "/a::/b", would become the relative path "applications" and depend on
    // the working directory.
    if (!dir.empty()) folders.push_back(fs::path(dir) / "applications");
  }
  return folders;
}

std::string user_language() {
  std::string value;
  // The first variable that is set and not empty decides, even if its value turns out to be "C".
  for (const char* key : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* set = std::getenv(key);
    if (set != nullptr && *set != '\0') {
      value = set;
      break;
    }
  }
  // Cuts the encoding and modifier: "de_DE.UTF-8" becomes "de_DE", and "C.UTF-8" becomes "C",
  // which then means no language.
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
    // A file changed at second 10 and read at second 11 stays suspect, as 12 >= 11, so the next
    // call reads again; a reading at 12.5 would settle it.
    if (seen.exists && seen.modified + kTimeStep >= read_at_) return true;
    std::error_code error;
    const auto modified = fs::last_write_time(seen.path, error);
    // The first half notices a path that appeared or vanished since the reading; one missing both
    // times is no change.
    if (!error != seen.exists || (!error && modified != seen.modified)) return true;
  }
  return false;
}

void DesktopEntries::refresh() {
  // Taken before the walk, so that a change made while it runs counts as recent in stale() and
  // leads to another reading.
  read_at_ = fs::file_time_type::clock::now();
  seen_.clear();
  entries_.clear();
  std::set<std::string> ids;
  // Remembers missing paths as well, so that a folder created later is noticed. Folders are noted
  // for added and removed files, files for edits in place, which leave the folder's time alone.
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
    // Directory order is unspecified, and the matching passes settle ties by position in entries_,
    // so sorting keeps their results repeatable.
    std::ranges::sort(files);
    for (const auto& file : files) {
      // The desktop file id: the path below the folder, "/" turned into "-".
      std::string id = file.lexically_relative(folder).string();
      // A file kde/viewer.desktop below the folder gets the id kde-viewer.desktop.
      std::ranges::replace(id, '/', '-');
      // The id is claimed before the file is read, so a hidden or unreadable entry in an earlier
      // folder still masks the same id in later ones.
      if (!ids.insert(id).second) continue;  // an earlier folder's entry wins
      // Noted before reading: if the file changes in between, its time differs from the noted one
      // at the next check.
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

namespace {

// How a window came to its entry, closest first.
enum class Closeness { StartupClass, StartupInstance, IdClass, IdInstance, Program };

struct EntryMatch {
  std::size_t entry;  // index into the entries
  Closeness closeness;
};

std::string_view id_stem(std::string_view id) {
  if (id.ends_with(".desktop")) id.remove_suffix(8);
  return id;
}

// Tries one criterion on the whole list before the next, so a StartupWMClass match at the end
// beats an id match at the start. StartupWMClass is compared exactly, the id without regard to
// case.
std::optional<EntryMatch> class_match(const std::vector<DesktopEntry>& entries,
                                      const WindowProgram& window) {
  auto first = [&](auto matches) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (matches(entries[i])) return i;
    }
    return std::nullopt;
  };
  const std::pair<std::string_view, Closeness> by_startup[] = {
      {window.wm_class, Closeness::StartupClass}, {window.instance, Closeness::StartupInstance}};
  for (const auto& [name, closeness] : by_startup) {
    // An empty name would equal the empty startup_wm_class of the first entry that declares none.
    if (name.empty()) continue;
    if (auto i = first([&](const DesktopEntry& e) { return e.startup_wm_class == name; })) {
      return EntryMatch{*i, closeness};
    }
  }
  const std::pair<std::string_view, Closeness> by_id[] = {{window.wm_class, Closeness::IdClass},
                                                          {window.instance, Closeness::IdInstance}};
  for (const auto& [name, closeness] : by_id) {
    if (name.empty()) continue;
    if (auto i = first(
            [&](const DesktopEntry& e) { return equal_ignoring_case(id_stem(e.id), name); })) {
      return EntryMatch{*i, closeness};
    }
  }
  return std::nullopt;
}

// The file id names the program: it is the program's name, or ends with it
// after a ".", "-" or "_", ignoring case.
bool id_names_program(std::string_view id, std::string_view program) {
  const std::string_view stem = id_stem(id);
  if (program.empty() || stem.size() < program.size()) return false;
  // For "org.gnome.Nautilus" and "nautilus" this is 18 - 8 = 10, and the character before it is a
  // ".", so the id names the program. The size test above keeps the subtraction from wrapping.
  const std::size_t at = stem.size() - program.size();
  return equal_ignoring_case(stem.substr(at), program) &&
         (at == 0 || std::string_view(".-_").find(stem[at - 1]) != std::string_view::npos);
}

std::optional<EntryMatch> program_match(const std::vector<DesktopEntry>& entries,
                                        const WindowProgram& window,
                                        const std::set<std::size_t>& taken_by_class) {
  const std::string executable = fs::path(window.executable).filename().string();
  // Without this, a window of unknown executable would match entries whose Exec named no program.
  if (executable.empty()) return std::nullopt;
  // How plainly an entry is the program's own: by its id, then by its Exec.
  auto ownness = [&](const DesktopEntry& entry) {
    // Pairs compare their first member first, so a fitting id outweighs a plain Exec, which
    // decides between entries equal in that.
    return std::pair(id_names_program(entry.id, executable), entry.exec_plain);
  };
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // An entry with a StartupWMClass states which class its windows have, and class_match has
    // already found that this window lacks it. The strict comparison keeps the earliest of equally
    // good entries.
    if (entries[i].exec_program == executable && entries[i].startup_wm_class.empty() &&
        !taken_by_class.contains(i) && (!best || ownness(entries[i]) > ownness(entries[*best]))) {
      best = i;
    }
  }
  if (!best) return std::nullopt;
  return EntryMatch{*best, Closeness::Program};
}

// Leaves each entry to the windows of one class.
void one_class_per_entry(std::span<const WindowProgram> windows,
                         std::vector<std::optional<EntryMatch>>& found) {
  struct Closest {
    Closeness closeness;
    // The views point into the caller's windows, which outlive this map.
    std::set<std::string_view> classes;  // of the windows that matched that closely
  };
  std::map<std::size_t, Closest> closest;
  for (std::size_t w = 0; w < windows.size(); ++w) {
    if (!found[w]) continue;
    auto [it, first] = closest.try_emplace(found[w]->entry, Closest{found[w]->closeness, {}});
    Closest& best = it->second;
    // The enumerators run from closest to loosest, so a smaller value is a closer match, and it
    // discards the classes gathered at the looser level.
    if (found[w]->closeness < best.closeness) best = {found[w]->closeness, {}};
    if (found[w]->closeness == best.closeness) best.classes.insert(windows[w].wm_class);
  }
  for (std::size_t w = 0; w < windows.size(); ++w) {
    if (!found[w]) continue;
    const Closest& best = closest.at(found[w]->entry);
    // If class "term" matched an entry by id and class "tool" by program, "term" keeps it and
    // "tool" loses it. Two classes at the same closest level both lose it, while a looser match of
    // the single winning class stays.
    if (best.classes.size() != 1 || *best.classes.begin() != windows[w].wm_class) found[w].reset();
  }
}

}  // namespace

std::vector<std::optional<DesktopEntry>> DesktopEntries::match(
    std::span<const WindowProgram> windows) {
  // loaded_ is needed because seen_ is empty before the first refresh, and stale() then finds
  // nothing changed.
  if (!loaded_ || stale()) refresh();
  std::vector<std::optional<EntryMatch>> found(windows.size());
  std::set<std::size_t> taken_by_class;
  // This pass has to cover the whole list before the next one starts; otherwise a program match
  // could take an entry that a later window claims by class.
  for (std::size_t w = 0; w < windows.size(); ++w) {
    found[w] = class_match(entries_, windows[w]);
    if (found[w]) taken_by_class.insert(found[w]->entry);
  }
  for (std::size_t w = 0; w < windows.size(); ++w) {
    if (!found[w]) found[w] = program_match(entries_, windows[w], taken_by_class);
  }
  one_class_per_entry(windows, found);
  std::vector<std::optional<DesktopEntry>> matched(windows.size());
  for (std::size_t w = 0; w < windows.size(); ++w) {
    // A copy, so the answer stays valid after a later refresh clears entries_.
    if (found[w]) matched[w] = entries_[found[w]->entry];
  }
  return matched;
}

// Matched alone, a window has no rival class, so it may keep an entry here that it would lose when
// matched together with others.
std::optional<DesktopEntry> DesktopEntries::match(const WindowProgram& program) {
  return std::move(match(std::span(&program, 1)).front());
}

}  // namespace qp::platform::linux_stand_in
