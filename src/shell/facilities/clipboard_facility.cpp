// The "clipboard" module: text the page asks the shell to put on the
// desktop's clipboard. The shell owns the copy, so it does not depend on
// whether the engine still counts the page's click as a user gesture once the
// page has waited on a command. Writing is all it does: nothing is read back.
#include "shell/app.hpp"
#include "shell/command_args.hpp"
#include "shell/facilities/facilities.hpp"
#include "shell/invoke_router.hpp"

namespace qp::shell::facilities {

namespace {

class ClipboardFacility final : public Facility {
 public:
  std::string_view module() const override { return "clipboard"; }
  void attach(std::shared_ptr<App> app) override { app_ = std::move(app); }

  void handle(std::string_view command, CommandCall call) override;
  bool serves(std::string_view command) const override;

 private:
  using Command = void (ClipboardFacility::*)(CommandCall&);
  static const CommandRoute<Command> kCommands[];

  void write_text(CommandCall& call) {
    auto text = CallArgs(call).present_text("text");
    if (!text) return call.resolver.reject(text.error());
    if (text->size() > kMaxClipboardTextBytes) {
      return call.resolver.reject(std::string(kClipboardTextTooLongText));
    }
    auto app = call.webview && call.webview->app ? call.webview->app : app_;
    if (!app) return call.resolver.reject(std::string("the application is not running"));
    auto written = app->set_clipboard_text(std::move(*text));
    if (!written) return call.resolver.reject(written.error().message);
    call.resolver.resolve("null");
  }

  std::shared_ptr<App> app_;
};

const CommandRoute<ClipboardFacility::Command> ClipboardFacility::kCommands[] = {
    {"write_text", &ClipboardFacility::write_text},
};

void ClipboardFacility::handle(std::string_view command, CommandCall call) {
  if (const auto* run = route_of(kCommands, command)) return (this->**run)(call);
  call.resolver.reject(unsupported_text(call.name));
}

bool ClipboardFacility::serves(std::string_view command) const {
  return route_of(kCommands, command) != nullptr;
}

}  // namespace

std::unique_ptr<Facility> make_clipboard() { return std::make_unique<ClipboardFacility>(); }

}  // namespace qp::shell::facilities
