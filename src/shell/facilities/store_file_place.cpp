/*
 * Decides what stands at a store file's path and, for a symbolic link, checks the target before
 * its contents are accepted. The link is resolved first; then the target's folder is opened, and
 * the target is examined and opened relative to that folder, so a change to the path above it does
 * not redirect these steps. What is read must pass parse_store_text. A failed check comes back as
 * a RefusedLink with its reason.
 */
#include "shell/facilities/store_file_place.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "shell/json_nesting.hpp"

namespace qp::shell::facilities {

std::expected<StoreJson, std::string> parse_store_text(std::string_view text) {
  // Measured before parsing, so text beyond the limit never reaches the parser.
  const auto nesting = json_nesting(text);
  if (!nesting.within_limit) {
    return std::unexpected("nested deeper than " + std::to_string(kMaxJsonNesting) + " levels");
  }
  // The parser would stop at a NUL byte as at the end of the text.
  if (!json_white_space(text.substr(nesting.end))) {
    return std::unexpected(std::string("bytes after its JSON value"));
  }
  auto parsed = StoreJson::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    return std::unexpected(std::string("not a JSON object"));
  }
  return parsed;
}

namespace {

std::string errno_reason(std::string_view what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

StoreFilePlace examine_store_file_place(const std::filesystem::path& file) {
  struct stat info {};
  // A path that cannot be looked at, such as a missing file, counts as the store's own, like
  // anything that is no link.
  if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return OwnStoreFile{};
  std::error_code error;
  auto named = std::filesystem::read_symlink(file, error);
  if (error) return RefusedLink{file, "it cannot be read: " + error.message()};
  // A relative link counts from the folder it stands in: /a/s.json naming ../b/t.json becomes
  // /a/../b/t.json. This path is for the refusal; the checks use the canonical one.
  if (named.is_relative()) named = file.parent_path() / named;
  const auto refuse = [&](std::string why) { return RefusedLink{named, std::move(why)}; };

  const auto path = std::filesystem::canonical(file, error);
  if (error == std::errc::no_such_file_or_directory) return refuse("it names nothing");
  if (error) return refuse("it cannot be followed: " + error.message());
  OwnedFd folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return refuse(errno_reason("its folder cannot be opened", errno));
  const std::string name = path.filename().string();
  // Looked at before it is opened: opening a device may already do something.
  struct stat target {};
  // The canonical path holds no links, so a link found here was put there since; not being
  // followed, it fails the regular file test.
  if (::fstatat(folder.get(), name.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? refuse("it names nothing")
                           : refuse(errno_reason("it cannot be looked at", errno));
  }
  if (S_ISDIR(target.st_mode)) return refuse("it is a folder");
  if (!S_ISREG(target.st_mode)) return refuse("it is not a regular file");
  // Whose it is, not who may write it: root may write anything.
  if (target.st_uid != ::geteuid()) return refuse("it belongs to another user");
  // O_NOFOLLOW refuses a link put here after the look, and O_NONBLOCK keeps the open from waiting
  // if a FIFO has taken the file's place.
  OwnedFd opened(::openat(folder.get(), name.c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat checked {};
  if (opened.get() < 0 || ::fstat(opened.get(), &checked) != 0) {
    return refuse(errno_reason("it cannot be opened", errno));
  }
  const FileIdentity identity{checked.st_dev, checked.st_ino};
  // Device and inode must match the earlier look, or the type and owner checks were made on
  // another file.
  if (identity != FileIdentity{target.st_dev, target.st_ino}) {
    return refuse("it changed while it was looked at");
  }
  auto text = read_open_file(opened, path);
  if (!text) return refuse("it cannot be read: " + text.error().message);
  auto contents = parse_store_text(*text);
  if (!contents) return refuse("it does not read as a store file: " + contents.error());
  return LinkedStoreFile{std::move(folder), path, name, identity, std::move(*contents)};
}

}  // namespace qp::shell::facilities
