// The desktop's application entries: the applications/*.desktop files of the
// XDG data folders, and which of them a window's program is.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qp::platform::linux_stand_in {

struct DesktopEntry {
  std::string id;                // desktop file id: "org.example.Editor.desktop"
  std::string name;              // Name, in the user's language when the entry has it
  std::string startup_wm_class;  // StartupWMClass, or empty
  std::string exec_program;      // the file name of Exec's program, or empty
  bool exec_plain = false;       // Exec gives its program nothing but field codes (%U, %F...)
};

// One entry of type Application from the text of its file; nothing for
// another type, a hidden (deleted) entry or one without a name. `language`
// is the user's ("de_AT"; empty for none).
std::optional<DesktopEntry> parse_desktop_entry(std::string_view text, std::string id,
                                                std::string_view language);

// The applications folders in precedence order: XDG_DATA_HOME's (or
// ~/.local/share's), then XDG_DATA_DIRS's (or /usr/local/share, /usr/share).
std::vector<std::filesystem::path> application_folders();

// The user's language from LC_ALL, LC_MESSAGES or LANG, without codeset or
// modifier: "de_AT.UTF-8@euro" gives "de_AT"; "C" and "POSIX" give empty.
std::string user_language();

// The most that is read of one entry file; a larger one is skipped. Real
// entries hold a few kB, translations and all.
inline constexpr std::size_t kMaxEntryBytes = 1 << 20;

// What identifies a window's program.
struct WindowProgram {
  std::string instance;    // WM_CLASS res_name
  std::string wm_class;    // WM_CLASS res_class
  std::string executable;  // path of the process's executable
};

// The name of a window's program that no entry names: its class, else its
// instance, else the window's title, else the executable's file name.
std::string name_without_entry(const WindowProgram& program, std::string_view title);

// The entries of a set of folders, read again only when one of the folders
// or one of the entry files read changed (a file rewritten where it stands
// leaves its folder's time as it was).
class DesktopEntries {
 public:
  explicit DesktopEntries(std::vector<std::filesystem::path> folders, std::string language);

  // The entry of each window's program, in the windows' order.
  // - By class first: an entry whose StartupWMClass is the window's class,
  //   else its instance; else one whose file id (without ".desktop") is the
  //   class, else the instance, ignoring case.
  // - Only when no entry is the window's by class, by program: an entry
  //   whose Exec program has the executable's file name, unless the entry
  //   names a class of its own (StartupWMClass) or is another window's of
  //   the list by class. Of several, the program's own entry: one whose
  //   file id ends with the program's name ("org.example.edit" for edit),
  //   then one whose Exec gives the program no options (an editor's, not
  //   its settings dialog's "edit --preferences").
  // - Never one entry for two classes: where windows of different classes
  //   would share an entry, those of the class that matched it most closely
  //   keep it, and none when windows of different classes matched it alike.
  // Among entries that match alike, the first folder's wins; within a folder
  // the first file id in order.
  std::vector<std::optional<DesktopEntry>> match(std::span<const WindowProgram> windows);
  // The entry of one window's program, as the only window of a list.
  std::optional<DesktopEntry> match(const WindowProgram& program);

 private:
  void refresh();
  bool stale() const;

  struct SeenPath {  // a folder, or an entry file that was read
    std::filesystem::path path;
    std::filesystem::file_time_type modified;
    bool exists = false;
  };
  std::vector<std::filesystem::path> folders_;
  std::string language_;
  std::vector<SeenPath> seen_;
  std::vector<DesktopEntry> entries_;
  bool loaded_ = false;
  std::filesystem::file_time_type read_at_;
};

}  // namespace qp::platform::linux_stand_in
