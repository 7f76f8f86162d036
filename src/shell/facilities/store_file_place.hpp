// What stands in a store file's place, and whether it may be written. A file in
// its folder is the store's own, whatever it holds (it is read, and put aside
// before it is replaced when it is damaged). A symbolic link is followed only
// to a store file of this user's: a regular file of theirs that reads as a
// store. Whatever else a link names (another user's file, a text, a folder, a
// device, nothing) is no business of the store's and is left exactly as it is.
#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "shell/facilities/atomic_file.hpp"
#include "shell/regular_file.hpp"

namespace qp::shell::facilities {

using StoreJson = nlohmann::ordered_json;

// The object a store file holds, or why its text is not one: nested too
// deeply, bytes after its JSON value, or no JSON object.
std::expected<StoreJson, std::string> parse_store_text(std::string_view text);

// No link: the file at the store's path is the store's own (it may be missing).
struct OwnStoreFile {};

// A link to a store file of this user's, checked: the folder that holds it is
// open, so that a save goes there whatever its path names meanwhile.
struct LinkedStoreFile {
  OwnedFd folder;
  std::filesystem::path path;  // the file, without links
  std::string name;            // its name in `folder`
  FileIdentity identity;       // the file that was checked
  StoreJson contents;
};

// A link to anything else.
struct RefusedLink {
  std::filesystem::path named;  // what the link names
  std::string why;              // "it names nothing", "it is a folder", ...
};

using StoreFilePlace = std::variant<OwnStoreFile, LinkedStoreFile, RefusedLink>;

StoreFilePlace examine_store_file_place(const std::filesystem::path& file);

}  // namespace qp::shell::facilities
