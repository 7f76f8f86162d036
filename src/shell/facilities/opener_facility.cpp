// The "opener" module: URLs to the system's default handler, after the scope.
#include <cctype>
#include <filesystem>

#include "shell/command_args.hpp"
#include "shell/facilities/facilities.hpp"
#include "shell/facilities/spawn_detached.hpp"
#include "shell/invoke_router.hpp"
#include "shell/url_scope.hpp"

namespace qp::shell::facilities {

namespace {

// "file://" + the path with everything but unreserved characters and '/' escaped.
std::string file_url(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (const char c : path.string()) {
    // isalnum is undefined for negative values, which a plain char above 0x7F can be; the shift
    // below needs the unsigned value as well.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

class OpenerFacility final : public Facility {
 public:
  // Without a scope in the options, the one from the default permission table applies.
  explicit OpenerFacility(OpenerOptions options)
      : scope_(options.scope ? std::move(*options.scope)
                             : config::default_permission_table().opener_scope),
        handler_(std::move(options.handler)) {}

  std::string_view module() const override { return "opener"; }

  void handle(std::string_view command, CommandCall call) override;
  bool serves(std::string_view command) const override;

 private:
  using Command = void (OpenerFacility::*)(CommandCall&);
  // Both handle and serves look commands up here, so a new command needs only its method and a
  // row.
  static const CommandRoute<Command> kCommands[];

  void open_url(CommandCall& call) {
    auto url = CallArgs(call).present_text("url");
    if (!url) return call.resolver.reject(url.error());
    auto checked = check_url_scope(scope_, *url);
    if (!checked) return call.resolver.reject(checked.error());
    // The handler gets the URL written out from the checked form, not the text the caller sent.
    open(checked->serialize(), call.resolver);
  }

  void reveal_item_in_dir(CommandCall& call) {
    auto path_text = CallArgs(call).present_text("path");
    if (!path_text) return call.resolver.reject(path_text.error());
    const std::filesystem::path path(*path_text);
    if (!path.is_absolute()) return call.resolver.reject(std::string("the path must be absolute"));
    // Normalized before the check, so "/home/a/../b" is judged as "/home/b". The same path is then
    // used for the check, the existence test and the opening.
    const auto item = path.lexically_normal();
    // Local paths fall under the facility's scope as file: URLs.
    auto checked = check_url_scope(scope_, file_url(item));
    if (!checked) return call.resolver.reject(checked.error());
    std::error_code error;
    // With the error_code overload a failed lookup does not throw; it returns false and is
    // reported as a missing item.
    if (!std::filesystem::exists(item, error)) {
      return call.resolver.reject("no such file or folder: " + item.string());
    }
    // Opens the folder that holds the item, not the item: "/a/b.txt" opens "/a".
    open(item.parent_path().string(), call.resolver);
  }

  // Shared last step of both commands. The target goes as a single argument, and the call is
  // resolved with JSON null once the handler has been started.
  void open(const std::string& target, Resolver& resolver) {
    auto started = spawn_detached(handler_, {target});
    if (!started) return resolver.reject(started.error());
    resolver.resolve("null");
  }

  config::UrlScope scope_;
  std::string handler_;
};

const CommandRoute<OpenerFacility::Command> OpenerFacility::kCommands[] = {
    {"open_url", &OpenerFacility::open_url},
    {"reveal_item_in_dir", &OpenerFacility::reveal_item_in_dir},
};

void OpenerFacility::handle(std::string_view command, CommandCall call) {
  // The route is a pointer to a member function pointer, hence the double dereference. A null one
  // means an unknown command, which is rejected so that the caller still gets an answer.
  if (const auto* run = route_of(kCommands, command)) return (this->**run)(call);
  call.resolver.reject(unsupported_text(call.name));
}

bool OpenerFacility::serves(std::string_view command) const {
  return route_of(kCommands, command) != nullptr;
}

}  // namespace

std::unique_ptr<Facility> make_opener(OpenerOptions options) {
  return std::make_unique<OpenerFacility>(std::move(options));
}

}  // namespace qp::shell::facilities
