/*
 * Answers the share call by checking its arguments on the calling side and leaving the AppKit work
 * to a task on the main thread. The command reads the window, link and rectangle, share_link packs
 * them into a request and posts it, and the task builds the picker, shows it and stores it in the
 * slot. The call's answer covers the steps up to the posting, not whether a picker appeared.
 */
#include "share/share_link.hpp"

#include <array>

#include "shell/app.hpp"
#include "shell/command_args.hpp"

namespace qp {

platform::ViewRect page_rect_in_view(double x, double y, double width, double height,
                                     double view_height) {
  // Flips the y axis and moves the origin to the rectangle's lower edge: in a view 600 high, y 100
  // and height 50 give 600 - 100 - 50 = 450.
  return platform::ViewRect{x, view_height - y - height, width, height};
}

void show_share_picker(platform::SharingFramework& sharing, SharePickerSlot& slot,
                       ShareRequest request) {
  auto view = sharing.content_view(request.window);
  if (!view) return;
  const double view_height = view->bounds().height;
  auto url = sharing.url_with_string(request.url);
  if (!url) return;
  auto picker = sharing.make_picker(*url);
  url.reset();
  if (!picker) return;
  picker->show_relative_to_rect(
      page_rect_in_view(request.x, request.y, request.width, request.height, view_height), *view,
      platform::kRectEdgeMinY);
  // The local reference ends with this function, so the slot takes it over to keep the shown
  // picker alive.
  slot.store(std::move(picker));
}

std::expected<void, std::string> share_link(shell::App& app, shell::Window& window,
                                            const platform::Ports& ports, std::string url, double x,
                                            double y, double width, double height,
                                            std::shared_ptr<SharePickerSlot> slot) {
  if (!ports.sharing.picker_available()) return std::unexpected(std::string(kNoSharePickerText));
  auto native = window.native_window_handle();
  if (!native) return std::unexpected("no native window: " + native.error().message);
  if (*native == nullptr) return std::unexpected(std::string("no native window"));
  ShareRequest request{std::move(url), *native, x, y, width, height};
  // The task may run after this function has returned, so it owns the request and a share of the
  // slot. The sharing framework is held by reference only and must outlive the task.
  auto posted = app.run_on_main_thread(
      [&sharing = ports.sharing, slot = std::move(slot), request = std::move(request)]() mutable {
        show_share_picker(sharing, *slot, std::move(request));
      });
  if (!posted) return std::unexpected("could not reach the main thread: " + posted.error().message);
  return {};
}

void share_link_command(shell::CommandCall& call, const platform::Ports& ports,
                        std::shared_ptr<SharePickerSlot> slot) {
  const shell::CallArgs args(call);
  auto window = args.caller_window();
  if (!window) return call.resolver.reject(nlohmann::json(window.error()));
  auto url = args.text("url");
  if (!url) return call.resolver.reject(nlohmann::json(url.error()));
  constexpr std::array<std::string_view, 4> kRectKeys = {"x", "y", "width", "height"};
  std::array<double, 4> rect{};
  // The first missing or unusable number rejects the call, so share_link gets a complete
  // rectangle.
  for (std::size_t i = 0; i < kRectKeys.size(); ++i) {
    auto value = args.f64(kRectKeys[i]);
    if (!value) return call.resolver.reject(nlohmann::json(value.error()));
    rect[i] = *value;
  }
  shell::AppHandle app = args.app();
  if (!app)
    return call.resolver.reject(nlohmann::json("could not reach the main thread: no application"));
  auto shared = share_link(*app, **window, ports, std::move(*url), rect[0], rect[1], rect[2],
                           rect[3], std::move(slot));
  if (shared) {
    call.resolver.resolve("null");
  } else {
    call.resolver.reject(nlohmann::json(shared.error()));
  }
}

}  // namespace qp
