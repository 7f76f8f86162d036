// The "autostart" module: launch at login through an XDG autostart entry.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "shell/facilities/atomic_file.hpp"
#include "shell/facilities/autostart_entry.hpp"
#include "shell/facilities/facilities.hpp"
#include "shell/invoke_router.hpp"
#include "shell/regular_file.hpp"

namespace qp::shell::facilities {

namespace {

// True when `program` is `executable`, named directly or through links. A
// program that no longer exists starts nothing.
bool starts(const std::optional<std::string>& program, const std::filesystem::path& executable) {
  // A relative program would be resolved against this process's working folder, which says nothing
  // about what login would start.
  if (!program || !std::filesystem::path(*program).is_absolute()) return false;
  std::error_code error;
  const auto named = std::filesystem::canonical(*program, error);
  if (error) return false;
  // Both sides are resolved, so a link equals its target: an entry naming /usr/bin/qp, a link to
  // /opt/qp, matches a program running as /opt/qp. Unlike canonical() above, this call also
  // accepts a path whose last parts do not exist.
  const auto running = std::filesystem::weakly_canonical(executable, error);
  return !error && named == running;
}

// The entry path and the executable are fixed at construction, and the on/off state is not cached:
// is_enabled() reads the file on each call, so a change made by the desktop or the user shows at
// once. Each command settles its resolver exactly once on every path.
class AutostartFacility final : public Facility {
 public:
  explicit AutostartFacility(AutostartOptions options)
      : entry_file_(
            (options.autostart_dir.empty() ? config_home() / "autostart" : options.autostart_dir) /
            std::string(kAutostartFileName)) {
    // Resolved now, at start-up, before anything can change the working folder.
    if (!options.executable.empty()) {
      executable_ = options.executable;
    } else {
      // A failure is kept as a value. With it is_enabled() can answer only "false" or a read
      // error, enable() rejects with its text, and disable() works as usual.
      executable_ = running_executable();
    }
  }

  std::string_view module() const override { return "autostart"; }

  void handle(std::string_view command, CommandCall call) override;
  bool serves(std::string_view command) const override;

 private:
  using Command = void (AutostartFacility::*)(Resolver&) const;
  static const CommandRoute<Command> kCommands[];

  void is_enabled(Resolver& resolver) const {
    auto contents = read_regular_file(entry_file_);
    if (!contents) {
      // No file is the ordinary "off" state. Other read failures are rejected, so that an
      // unreadable entry is not reported as off.
      if (contents.error().kind == FileError::Kind::Missing) return resolver.resolve("false");
      return resolver.reject(contents.error().message);
    }
    // On only for an entry that would start this program: an entry left by
    // another copy, or naming a program since removed, reads off.
    const auto entry = read_autostart_entry(*contents);
    const bool on = !entry.switched_off && executable_ && starts(entry.program, *executable_);
    resolver.resolve(on ? "true" : "false");
  }

  // The existing entry is not looked at: one left by another copy, or switched off by the user, is
  // replaced whole. Enabling twice writes the same text again.
  void enable(Resolver& resolver) const {
    if (!executable_) return resolver.reject(executable_.error());
    auto entry = autostart_entry(*executable_);
    if (!entry) return resolver.reject(entry.error());
    auto written = write_file_atomically(entry_file_, *entry);
    if (!written) return resolver.reject(written.error());
    resolver.resolve("null");
  }

  void disable(Resolver& resolver) const {
    // An entry that is already absent counts as success, so disabling twice is fine. If the entry
    // is a symbolic link, unlink() removes the link and leaves its target.
    if (::unlink(entry_file_.c_str()) != 0 && errno != ENOENT) {
      return resolver.reject("cannot remove " + entry_file_.string() + ": " + std::strerror(errno));
    }
    resolver.resolve("null");
  }

  std::filesystem::path entry_file_;
  std::expected<std::filesystem::path, std::string> executable_;
};

const CommandRoute<AutostartFacility::Command> AutostartFacility::kCommands[] = {
    {"is_enabled", &AutostartFacility::is_enabled},
    {"enable", &AutostartFacility::enable},
    {"disable", &AutostartFacility::disable},
};

void AutostartFacility::handle(std::string_view command, CommandCall call) {
  // route_of() gives a pointer to the member pointer in the table, hence the double dereference;
  // null means the command is unknown.
  if (const auto* run = route_of(kCommands, command)) return (this->**run)(call.resolver);
  call.resolver.reject(unsupported_text(call.name));
}

bool AutostartFacility::serves(std::string_view command) const {
  return route_of(kCommands, command) != nullptr;
}

}  // namespace

std::unique_ptr<Facility> make_autostart(AutostartOptions options) {
  return std::make_unique<AutostartFacility>(std::move(options));
}

}  // namespace qp::shell::facilities
