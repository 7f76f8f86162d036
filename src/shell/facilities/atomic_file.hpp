// Replacing a file so that a crash at any moment leaves either the old or the
// new contents, never a torn or empty file: write a temporary file beside it,
// fsync it, rename it over the target, fsync the folder.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace qp::shell::facilities {

// Creates `folder` and its missing parents (mode 0700).
std::expected<void, std::string> make_folders(const std::filesystem::path& folder);

// Creates missing folders (mode 0700) on the way.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view contents);

// The file `path` names once its symbolic links are followed (at most 40, as
// the kernel does); `path` itself when it is no link. A link's relative target
// counts from the link's folder. The result need not exist.
std::filesystem::path resolve_links(const std::filesystem::path& path);

// Removes temporary files left beside `target` by writers that are gone (killed
// during a write); a write under way in any process is left alone.
void remove_stale_temporaries(const std::filesystem::path& target);

}  // namespace qp::shell::facilities
