// Desktop entries: reading one entry, and which entry a window's program is.
#include "platform/linux/desktop_entries.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using qp::platform::linux_stand_in::DesktopEntries;
using qp::platform::linux_stand_in::parse_desktop_entry;

namespace {

TEST(DesktopEntry, ReadsTheMainGroupOfAnApplication) {
  struct Case {
    const char* what;
    const char* text;
    const char* language;
    bool listed;
    const char* name;
    const char* program;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"plain", "[Desktop Entry]\nType=Application\nName=Edit\nExec=/opt/ed/edit %F\n", "",
            true, "Edit", "edit"},
           {"language and country",
            "[Desktop Entry]\nType=Application\nName=Edit\n"
            "Name[de]=Bearbeiten\nName[de_AT]=Editieren\nExec=edit\n",
            "de_AT", true, "Editieren", "edit"},
           {"language only",
            "[Desktop Entry]\nType=Application\nName=Edit\n"
            "Name[de]=Bearbeiten\nExec=edit\n",
            "de_CH", true, "Bearbeiten", "edit"},
           {"env and quotes",
            "[Desktop Entry]\nType=Application\nName=E\n"
            "Exec=env A=1 B=2 \"/opt/my apps/edit\" --new\n",
            "", true, "E", "edit"},
           {"other groups ignored",
            "[Desktop Entry]\nType=Application\nName=E\nExec=edit\n"
            "[Desktop Action New]\nName=New window\nExec=other\n",
            "", true, "E", "edit"},
           {"a link", "[Desktop Entry]\nType=Link\nName=E\nURL=x\n", "", false, "", ""},
           {"deleted", "[Desktop Entry]\nType=Application\nName=E\nHidden=true\n", "", false, "",
            ""},
           {"nameless", "[Desktop Entry]\nType=Application\nExec=edit\n", "", false, "", ""},
           {"outside the main group", "[Other]\nType=Application\nName=E\n", "", false, "", ""}}) {
    auto entry = parse_desktop_entry(c.text, "x.desktop", c.language);
    ASSERT_EQ(entry.has_value(), c.listed) << c.what;
    if (!entry) continue;
    EXPECT_EQ(entry->name, c.name) << c.what;
    EXPECT_EQ(entry->exec_program, c.program) << c.what;
    EXPECT_EQ(entry->id, "x.desktop") << c.what;
  }
}

class EntryFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qp-desktop-entries-" + std::to_string(getpid()));
    fs::create_directories(root_ / "home/applications/vendor");
    fs::create_directories(root_ / "system/applications");
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const fs::path& relative, const std::string& name, const std::string& extra) {
    std::ofstream(root_ / relative) << "[Desktop Entry]\nType=Application\nName=" << name << "\n"
                                    << extra;
  }
  DesktopEntries entries() {
    return DesktopEntries({root_ / "home/applications", root_ / "system/applications"}, "");
  }

  fs::path root_;
};

TEST_F(EntryFolders, MatchesByWindowClassThenFileIdThenProgram) {
  write("system/applications/org.example.Big.desktop", "Big", "StartupWMClass=BigWin\nExec=big\n");
  write("system/applications/small.desktop", "Small", "Exec=/opt/s/smallprog\n");
  write("home/applications/vendor/tool.desktop", "Tool", "Exec=toolbin --x\n");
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
    const std::string got = entry ? entry->id : "";
    EXPECT_EQ(got, c.id) << c.instance << " " << c.wm_class << " " << c.executable;
  }
}

// The windows of one listing together: an entry is the windows' of one class.
TEST_F(EntryFolders, EachEntryNamesTheWindowsOfOneClass) {
  write("system/applications/edit.desktop", "Edit", "StartupWMClass=EditWin\nExec=editor\n");
  write("system/applications/term.desktop", "Term", "Exec=termbin\n");
  write("system/applications/org.example.Paint.desktop", "Paint", "Exec=paint\n");
  write("system/applications/viewer.desktop", "Viewer", "Exec=viewbin\n");
  auto all = entries();
  using Window = qp::platform::linux_stand_in::WindowProgram;
  struct Case {
    const char* what;
    std::vector<Window> windows;
    std::vector<std::string> ids;  // "" for none
  };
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
    auto matched = all.match(c.windows);
    ASSERT_EQ(matched.size(), c.windows.size()) << c.what;
    std::vector<std::string> ids;
    for (const auto& entry : matched) ids.push_back(entry ? entry->id : "");
    EXPECT_EQ(ids, c.ids) << c.what;
  }
}

TEST_F(EntryFolders, TheFirstFolderWinsAndChangesAreReadAgain) {
  write("system/applications/edit.desktop", "System Edit", "Exec=edit\n");
  auto all = entries();
  EXPECT_EQ(all.match({"edit", "Edit", ""})->name, "System Edit");
  write("home/applications/edit.desktop", "My Edit", "Exec=edit\n");
  EXPECT_EQ(all.match({"edit", "Edit", ""})->name, "My Edit");
  // The user's deleted entry hides the system's of the same id.
  write("home/applications/edit.desktop", "My Edit", "Exec=edit\nHidden=true\n");
  EXPECT_FALSE(all.match({"edit", "Edit", ""}));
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
  auto age_all = [&](fs::file_time_type file_time) {
    fs::last_write_time(file, file_time);
    for (const char* folder :
         {"home/applications", "home/applications/vendor", "system/applications"}) {
      fs::last_write_time(root_ / folder, long_ago);
    }
  };
  write("system/applications/edit.desktop", "Edit", "Exec=edit\n");
  age_all(long_ago);
  auto all = entries();
  EXPECT_EQ(all.match({"edit", "Edit", ""})->name, "Edit");

  write("system/applications/edit.desktop", "Edit Renamed", "Exec=edit\n");
  age_all(long_ago + std::chrono::minutes(30));
  EXPECT_EQ(all.match({"edit", "Edit", ""})->name, "Edit Renamed");
  EXPECT_EQ(all.match({"edit", "Edit", ""})->name, "Edit Renamed");

  write("system/applications/edit.desktop", "Edit Hidden", "Exec=edit\nHidden=true\n");
  age_all(long_ago + std::chrono::minutes(40));
  EXPECT_FALSE(all.match({"edit", "Edit", ""}));
}

}  // namespace
