// Replacing a file so that a crash at any moment leaves either the old or the
// new contents, never a torn or empty file: write a temporary file beside it,
// fsync it, rename it over the target, fsync the folder.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qp::shell::facilities {

// Creates `folder` and its missing parents (mode 0700).
std::expected<void, std::string> make_folders(const std::filesystem::path& folder);

// Creates missing folders (mode 0700) on the way. Whatever is at `target`
// (a symbolic link too) is replaced, never written through.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view contents);

// One file, told apart from any other that takes its name.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The same for the file `name` in the folder open as `folder` (`folder_path`
// names it in messages): the temporary file is made in that folder and renamed
// over `name` there, so that no later change of the folder's path can send the
// write elsewhere. With `replacing`, `name` is replaced only while it still is
// that file.
std::expected<void, std::string> write_file_atomically_in(
    int folder, const std::filesystem::path& folder_path, const std::string& name,
    std::string_view contents, std::optional<FileIdentity> replacing = std::nullopt);

// Removes temporary files left beside `target` by writers that are gone (killed
// during a write); a write under way in any process is left alone.
void remove_stale_temporaries(const std::filesystem::path& target);

}  // namespace qp::shell::facilities
