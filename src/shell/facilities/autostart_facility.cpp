// The "autostart" module: launch at login through an XDG autostart entry.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "shell/facilities/atomic_file.hpp"
#include "shell/facilities/autostart_entry.hpp"
#include "shell/facilities/facilities.hpp"
#include "shell/invoke_router.hpp"

namespace qp::shell::facilities {

namespace {

// The value of `key` on `line` ("Key = value"), if the line sets that key.
std::optional<std::string_view> value_of(std::string_view line, std::string_view key) {
  if (!line.starts_with(key)) return std::nullopt;
  auto rest = line.substr(key.size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (!rest.starts_with('=')) return std::nullopt;
  rest.remove_prefix(1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r')) rest.remove_suffix(1);
  return rest;
}

// An entry counts as enabled unless the desktop switched it off: Hidden=true
// or X-GNOME-Autostart-enabled=false.
bool entry_enabled(std::string_view contents) {
  std::size_t start = 0;
  while (start < contents.size()) {
    auto end = contents.find('\n', start);
    if (end == std::string_view::npos) end = contents.size();
    const auto line = contents.substr(start, end - start);
    if (value_of(line, "Hidden") == "true") return false;
    if (value_of(line, "X-GNOME-Autostart-enabled") == "false") return false;
    start = end + 1;
  }
  return true;
}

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
      executable_ = running_executable();
    }
  }

  std::string_view module() const override { return "autostart"; }

  void handle(std::string_view command, CommandCall call) override;

 private:
  using Command = void (AutostartFacility::*)(Resolver&) const;
  static const CommandRoute<Command> kCommands[];

  void is_enabled(Resolver& resolver) const {
    auto contents = read_whole_file(entry_file_);
    if (!contents) {
      if (contents.error().missing) return resolver.resolve("false");
      return resolver.reject(contents.error().message);
    }
    resolver.resolve(entry_enabled(*contents) ? "true" : "false");
  }

  void enable(Resolver& resolver) const {
    if (!executable_) return resolver.reject(executable_.error());
    auto entry = autostart_entry(*executable_);
    if (!entry) return resolver.reject(entry.error());
    auto written = write_file_atomically(entry_file_, *entry);
    if (!written) return resolver.reject(written.error());
    resolver.resolve("null");
  }

  void disable(Resolver& resolver) const {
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
  if (const auto* run = route_of(kCommands, command)) return (this->**run)(call.resolver);
  call.resolver.reject(unsupported_text(call.name));
}

}  // namespace

std::unique_ptr<Facility> make_autostart(AutostartOptions options) {
  return std::make_unique<AutostartFacility>(std::move(options));
}

}  // namespace qp::shell::facilities
