// Desktop entries: reading one entry, and which entry a window's program is.
#include "platform/linux/desktop_entries.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "support/fifo_watchdog.hpp"

namespace fs = std::filesystem;
using qp::platform::linux_stand_in::DesktopEntries;
using qp::platform::linux_stand_in::parse_desktop_entry;

namespace {

// Each case is the full text of an entry and what parsing should give. Cases that are not listed
// leave the name and program empty, as those fields are not compared for them.
TEST(DesktopEntry, ReadsTheMainGroupOfAnApplication) {
  struct Case {
    const char* what;
    const char* text;
    const char* language;
    bool listed;
    const char* name;
    const char* program;
    bool plain = false;  // nothing but field codes after the program
  };
  // The program expected is the file name alone, with its folder, quotes, a leading env and the
  // env assignments removed: "/opt/my apps/edit" gives "edit". For names, an exact "de_AT" beats
  // "de", and "de_CH" falls back to "de".
  for (const Case& c : std::initializer_list<Case>{
           {"plain", "[Desktop Entry]\nType=Application\nName=Edit\nExec=/opt/ed/edit %F\n", "",
            true, "Edit", "edit", true},
           {"field codes only",
            "[Desktop Entry]\nType=Application\nName=Edit\nExec=env A=1 edit %U %i %c %k\n", "",
            true, "Edit", "edit", true},
           {"an option", "[Desktop Entry]\nType=Application\nName=Edit\nExec=edit --prefs\n", "",
            true, "Edit", "edit", false},
           {"an option after a field code",
            "[Desktop Entry]\nType=Application\nName=Edit\nExec=edit %U -x\n", "", true, "Edit",
            "edit", false},
           {"language and country",
            "[Desktop Entry]\nType=Application\nName=Edit\n"
            "Name[de]=Bearbeiten\nName[de_AT]=Editieren\nExec=edit\n",
            "de_AT", true, "Editieren", "edit", true},
           {"language only",
            "[Desktop Entry]\nType=Application\nName=Edit\n"
            "Name[de]=Bearbeiten\nExec=edit\n",
            "de_CH", true, "Bearbeiten", "edit", true},
           {"env and quotes",
            "[Desktop Entry]\nType=Application\nName=E\n"
            "Exec=env A=1 B=2 \"/opt/my apps/edit\" --new\n",
            "", true, "E", "edit", false},
           {"other groups ignored",
            "[Desktop Entry]\nType=Application\nName=E\nExec=edit\n"
            "[Desktop Action New]\nName=New window\nExec=other\n",
            "", true, "E", "edit", true},
           {"a link", "[Desktop Entry]\nType=Link\nName=E\nURL=x\n", "", false, "", ""},
           {"deleted", "[Desktop Entry]\nType=Application\nName=E\nHidden=true\n", "", false, "",
            ""},
           {"nameless", "[Desktop Entry]\nType=Application\nExec=edit\n", "", false, "", ""},
           {"outside the main group", "[Other]\nType=Application\nName=E\n", "", false, "", ""}}) {
    auto entry = parse_desktop_entry(c.text, "x.desktop", c.language);
    // An assertion, because the fields read below exist only when there is an entry. A failure
    // here ends the test, so later cases do not run.
    ASSERT_EQ(entry.has_value(), c.listed) << c.what;
    if (!entry) continue;
    EXPECT_EQ(entry->name, c.name) << c.what;
    EXPECT_EQ(entry->exec_program, c.program) << c.what;
    EXPECT_EQ(entry->exec_plain, c.plain) << c.what;
    EXPECT_EQ(entry->id, "x.desktop") << c.what;
  }
}

// Gives each test two empty application folders, a home one and a system one, under a temporary
// root. Tests write entries by path relative to that root and then ask a DesktopEntries object for
// matches.
class EntryFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart. Tests within one process
    // share the name, so TearDown has to remove the tree before the next one starts.
    root_ = fs::temp_directory_path() / ("qp-desktop-entries-" + std::to_string(getpid()));
    fs::create_directories(root_ / "home/applications/vendor");
    fs::create_directories(root_ / "system/applications");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes the main group's header, type and name, then `extra`, which must bring its own
  // newlines. An existing file is overwritten in place. The stream is a temporary, closed at the
  // end of the statement, so the text is in the file before the next lookup.
  void write(const fs::path& relative, const std::string& name, const std::string& extra) {
    std::ofstream(root_ / relative) << "[Desktop Entry]\nType=Application\nName=" << name << "\n"
                                    << extra;
  }
  // The home folder comes first, and the tests below rely on that order for entries with the same
  // id in both.
  DesktopEntries entries() {
    return DesktopEntries({root_ / "home/applications", root_ / "system/applications"}, "");
  }

  fs::path root_;
};

// The entries are set up so that the ways of matching compete, and each case shows which one
// should win.
TEST_F(EntryFolders, MatchesByWindowClassThenFileIdThenProgram) {
  write("system/applications/org.example.Big.desktop", "Big", "StartupWMClass=BigWin\nExec=big\n");
  write("system/applications/small.desktop", "Small", "Exec=/opt/s/smallprog\n");
  // The file lies in a subfolder, and its expected id is "vendor-tool.desktop": the folder's name
  // is joined to the file's with a '-'.
  write("home/applications/vendor/tool.desktop", "Tool", "Exec=toolbin --x\n");
  // This entry claims the class "Small", which is also the file id of small.desktop if case is
  // ignored. The instance "SMALL" should still find small.desktop, so StartupWMClass is expected
  // to be compared with case and file ids without.
  write("system/applications/wrongclass.desktop", "Wrong", "StartupWMClass=Small\nExec=w\n");
  auto all = entries();
  struct Case {
    const char* instance;
    const char* wm_class;
    const char* executable;
    const char* id;  // empty: none
  };
  for (const Case& c : std::initializer_list<Case>{
           {"big", "BigWin", "/usr/bin/other", "org.example.Big.desktop"},
           {"BigWin", "X", "/usr/bin/other", "org.example.Big.desktop"},
           // Its program's entry names another class: not this window's.
           {"bigwin", "Bigwin", "/usr/bin/big", ""},
           {"SMALL", "Z", "/x/y", "small.desktop"},
           {"", "", "/opt/s/smallprog", "small.desktop"},
           {"a", "b", "/home/me/toolbin", "vendor-tool.desktop"},
           {"org.example.big", "", "", "org.example.Big.desktop"},
           {"Small", "Small", "", "wrongclass.desktop"},  // StartupWMClass before the file id
           {"nothing", "Nothing", "/usr/bin/nothing", ""},
           {"", "", "", ""}}) {
    auto entry = all.match({c.instance, c.wm_class, c.executable});
    // No match becomes an empty string, so that both outcomes go through one comparison and a
    // failure prints the id found.
    const std::string got = entry ? entry->id : "";
    EXPECT_EQ(got, c.id) << c.instance << " " << c.wm_class << " " << c.executable;
  }
}

// The windows of one listing together: an entry is the windows' of one class.
TEST_F(EntryFolders, EachEntryNamesTheWindowsOfOneClass) {
  // Only this entry claims a window class. The three below have none, so their windows can be
  // found by file id or by program.
  write("system/applications/edit.desktop", "Edit", "StartupWMClass=EditWin\nExec=editor\n");
  write("system/applications/term.desktop", "Term", "Exec=termbin\n");
  write("system/applications/org.example.Paint.desktop", "Paint", "Exec=paint\n");
  write("system/applications/viewer.desktop", "Viewer", "Exec=viewbin\n");
  auto all = entries();
  using Window = qp::platform::linux_stand_in::WindowProgram;
  struct Case {
    const char* what;
    // The two lists run in parallel: ids[i] is the answer expected for windows[i].
    std::vector<Window> windows;
    std::vector<std::string> ids;  // "" for none
  };
  // An entry reached by program alone goes to a window class only if no other class in the listing
  // reaches it that way. "Paint" by itself gets the Paint entry, "Paint" and "Palette" together
  // get none, and two "Paint" windows both get it. Two cases hold the same windows in opposite
  // order, to show that the order does not matter.
  for (const Case& c : std::initializer_list<Case>{
           {"another class of the program an entry names a class for",
            {{"e", "EditWin", "/opt/editor"}, {"e", "Prefs", "/opt/editor"}},
            {"edit.desktop", ""}},
           {"another class of the program whose entry a window's class is",
            {{"term", "Term", "/x/termbin"}, {"term", "Other", "/x/termbin"}},
            {"term.desktop", ""}},
           {"the same, the other window first",
            {{"term", "Other", "/x/termbin"}, {"term", "Term", "/x/termbin"}},
            {"", "term.desktop"}},
           {"by program alone", {{"paint", "Paint", "/p/paint"}}, {"org.example.Paint.desktop"}},
           {"two classes by the same program: neither",
            {{"paint", "Paint", "/p/paint"}, {"paint", "Palette", "/p/paint"}},
            {"", ""}},
           {"one class twice by the same program: both",
            {{"paint", "Paint", "/p/paint"}, {"paint", "Paint", "/p/paint"}},
            {"org.example.Paint.desktop", "org.example.Paint.desktop"}},
           {"a class that is an entry's before the program's entry",
            {{"v", "Viewer", "/x/paint"}},
            {"viewer.desktop"}},
           {"the class, not the instance, of two classes",
            {{"EditWin", "Y", "/x/a"}, {"x", "EditWin", "/x/b"}},
            {"", "edit.desktop"}},
           {"two classes by their instance alike: neither",
            {{"EditWin", "A", "/x/a"}, {"EditWin", "B", "/x/b"}},
            {"", ""}},
           {"a class nobody claims, its program's entry naming another",
            {{"e", "Editwin", "/opt/editor"}},
            {""}},
       }) {
    // The windows go in with one call because the answer for one can depend on the others.
    // Matching them singly would not test this rule.
    auto matched = all.match(c.windows);
    // Each window needs its own answer, empty or not, or the ids below would no longer line up
    // with the windows.
    ASSERT_EQ(matched.size(), c.windows.size()) << c.what;
    std::vector<std::string> ids;
    for (const auto& entry : matched) ids.push_back(entry ? entry->id : "");
    EXPECT_EQ(ids, c.ids) << c.what;
  }
}

TEST_F(EntryFolders, TheFirstFolderWinsAndChangesAreReadAgain) {
  write("system/applications/edit.desktop", "System Edit", "Exec=edit\n");
  // One object serves the whole test. It is created before the later writes and removals, so each
  // lookup after them shows whether the change on disk was noticed.
  auto all = entries();
  EXPECT_EQ(all.match({"edit", "Edit", ""})->name, "System Edit");
  write("home/applications/edit.desktop", "My Edit", "Exec=edit\n");
  EXPECT_EQ(all.match({"edit", "Edit", ""})->name, "My Edit");
  // The user's deleted entry hides the system's of the same id.
  write("home/applications/edit.desktop", "My Edit", "Exec=edit\nHidden=true\n");
  EXPECT_FALSE(all.match({"edit", "Edit", ""}));
  // With the user's hidden entry gone, the system's entry of the same id should show again.
  fs::remove(root_ / "home/applications/edit.desktop");
  EXPECT_EQ(all.match({"edit", "Edit", ""})->name, "System Edit");
  fs::remove(root_ / "system/applications/edit.desktop");
  EXPECT_FALSE(all.match({"edit", "Edit", ""}));
}

TEST_F(EntryFolders, AnEntryRewrittenInPlaceIsReadAgain) {
  // Rewriting a file where it stands leaves its folder's time as it was; old
  // times throughout, so that nothing counts as just changed.
  const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(2);
  const fs::path file = root_ / "system/applications/edit.desktop";
  // Sets the file's time as given and puts all three folders back to the same old time. Between
  // the steps only the entry's own time differs, so a reader that looked at folder times alone
  // would miss the rewrite.
  auto age_all = [&](fs::file_time_type file_time) {
    fs::last_write_time(file, file_time);
    for (const char* folder :
         {"home/applications", "home/applications/vendor", "system/applications"}) {
      fs::last_write_time(root_ / folder, long_ago);
    }
  };
  write("system/applications/edit.desktop", "Edit", "Exec=edit\n");
  // This has to follow the write, which sets the file's time to the present.
  age_all(long_ago);
  auto all = entries();
  EXPECT_EQ(all.match({"edit", "Edit", ""})->name, "Edit");

  write("system/applications/edit.desktop", "Edit Renamed", "Exec=edit\n");
  // Half an hour later than before but still an hour and a half in the past, so the file looks
  // changed without looking recent.
  age_all(long_ago + std::chrono::minutes(30));
  EXPECT_EQ(all.match({"edit", "Edit", ""})->name, "Edit Renamed");
  // The second lookup, with nothing changed in between, should give the same answer as the first.
  EXPECT_EQ(all.match({"edit", "Edit", ""})->name, "Edit Renamed");

  write("system/applications/edit.desktop", "Edit Hidden", "Exec=edit\nHidden=true\n");
  // The time moves on again, from 30 to 40 minutes, so this rewrite too differs from the state
  // last read.
  age_all(long_ago + std::chrono::minutes(40));
  EXPECT_FALSE(all.match({"edit", "Edit", ""}));
}

// A named pipe among the entries would hold the reader in open for good: it
// is skipped like an unreadable entry, and the others are read.
TEST_F(EntryFolders, ANamedPipeAmongTheEntriesIsSkippedWithoutWaiting) {
  // The pipe carries the ".desktop" ending and lies in the folder listed first, so it looks like
  // an entry that should be read.
  const fs::path pipe = root_ / "home/applications/stuck.desktop";
  qp::testing::make_fifo(pipe);
  write("system/applications/edit.desktop", "Edit", "Exec=edit\n");
  auto all = entries();
  // The lookup runs under the helper that guards against waiting on the pipe, so that a reader
  // stuck in open shows up as a failure instead of hanging the test run.
  const auto edit = qp::testing::without_waiting_on(pipe, [&] {
    return all.match({"edit", "Edit", ""});
  });
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->name, "Edit");
  EXPECT_FALSE(all.match({"stuck", "Stuck", ""}));
}

// The cases take away one source of a name after another: the class is preferred, then the
// instance, then the title, and last the executable's file name. The executable is the same in all
// of them, so "sketch-bin" should appear only when the other three are empty.
TEST(DesktopEntry, AProgramWithoutAnEntryIsNamedByItsWindowThenByItsFile) {
  using qp::platform::linux_stand_in::name_without_entry;
  struct Case {
    const char* instance;
    const char* wm_class;
    const char* title;
    const char* name;
  };
  for (const Case& c : std::initializer_list<Case>{{"xclock", "XClock", "xclock", "XClock"},
                                                   {"sketch", "", "Untitled", "sketch"},
                                                   {"", "", "Untitled", "Untitled"},
                                                   {"", "", "", "sketch-bin"}}) {
    EXPECT_EQ(name_without_entry({c.instance, c.wm_class, "/opt/sketch/sketch-bin"}, c.title),
              c.name)
        << c.instance << "|" << c.wm_class << "|" << c.title;
  }
}

// Pairs of entries as packages install them, one the program's own and one
// for another of its dialogs, both starting the same program, and the window
// naming neither by class: the program's own is the window's.
TEST_F(EntryFolders, OfTheEntriesOfOneProgramItsOwnIsTheWindows) {
  // `own_id` is the entry expected to win; `other_id` starts the same program and must lose to it.
  struct Case {
    const char* what;
    const char* own_id;
    const char* own_exec;
    const char* other_id;
    const char* other_exec;
    qp::platform::linux_stand_in::WindowProgram window;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"its id ends with the program, and its Exec has no option",
            "org.xfce.mousepad.desktop",
            "mousepad %U",
            "org.xfce.mousepad-settings.desktop",
            "mousepad --preferences",
            {"mousepad", "Mousepad", "/usr/bin/mousepad"}},
           {"neither id names the program; its Exec has no option",
            "org.xfce.terminal.desktop",
            "xfce4-terminal",
            "org.xfce.terminal-settings.desktop",
            "xfce4-terminal --preferences",
            {"xfce4-terminal", "Xfce4-terminal", "/usr/bin/xfce4-terminal"}},
           {"a settings panel's entry starts the program with the panel's name",
            "org.gnome.Settings.desktop",
            "gnome-control-center",
            "gnome-background-panel.desktop",
            "gnome-control-center background",
            {"gnome-control-center", "Gnome-control-center", "/usr/bin/gnome-control-center"}},
           {"both without options; its id ends with the program, ignoring case",
            "org.kde.Okular.desktop",
            "okular %U",
            "okularApplication_pdf.desktop",
            "okular %U",
            {"okular", "okular", "/usr/bin/okular"}},
       }) {
    // The folder is emptied for each case, so that entries from the case before cannot match.
    fs::remove_all(root_ / "system/applications");
    fs::create_directories(root_ / "system/applications");
    write(fs::path("system/applications") / c.own_id, "Own",
          std::string("Exec=") + c.own_exec + "\n");
    write(fs::path("system/applications") / c.other_id, "Other",
          std::string("Exec=") + c.other_exec + "\n");
    // A new object for each case, so nothing read for an earlier case carries over.
    auto all = entries();
    auto entry = all.match(c.window);
    ASSERT_TRUE(entry) << c.what;
    EXPECT_EQ(entry->id, c.own_id) << c.what;
  }
}

// A real entry holds a few kB; one past the limit is skipped, and the
// entries beside it are read.
TEST_F(EntryFolders, AnEntryLargerThanAnyRealOneIsSkipped) {
  using qp::platform::linux_stand_in::kMaxEntryBytes;
  write("system/applications/edit.desktop", "Edit", "Exec=edit\n");
  write("system/applications/full.desktop", "Full", "Exec=full\n");
  write("system/applications/huge.desktop", "Huge", "Exec=huge\n");
  // Growing the file pads it with zero bytes after the entry's text. This one ends exactly at the
  // limit and the next one byte past it, which pins down that the limit itself is still accepted.
  fs::resize_file(root_ / "system/applications/full.desktop", kMaxEntryBytes);
  fs::resize_file(root_ / "system/applications/huge.desktop", kMaxEntryBytes + 1);
  auto all = entries();
  // The window agrees with the entry by file id and by program, so its size is what keeps it from
  // being found.
  EXPECT_FALSE(all.match({"huge", "Huge", "/opt/huge"}));
  ASSERT_TRUE(all.match({"full", "Full", "/opt/full"})) << "an entry just at the limit is read";
  ASSERT_TRUE(all.match({"edit", "Edit", "/opt/edit"}));
  EXPECT_EQ(all.match({"edit", "Edit", "/opt/edit"})->name, "Edit");
}

}  // namespace
