// One command call from a page, as the shell hands it to the program.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace qp::shell {

class App;

// The webview that made a call. Each of the program's windows holds one
// webview bearing the window's own label.
struct Webview {
  std::string label;
  std::string window_label;
  std::shared_ptr<App> app;
};

struct RawPayload {
  std::vector<std::uint8_t> bytes;
};

using Payload = std::variant<nlohmann::json, RawPayload>;

// What a page receives: the success body is a JSON text, the rejection a JSON value.
struct InvokeAnswer {
  bool ok = false;
  std::string json_text;
};

// Answers a page's promise exactly once. Move-only; safe to use from any
// thread (the shell carries the answer to the page). A resolver dropped
// unanswered answers nothing.
class Resolver {
 public:
  using Sink = std::function<void(InvokeAnswer)>;

  Resolver() = default;
  explicit Resolver(Sink sink) : sink_(std::move(sink)) {}
  Resolver(Resolver&&) noexcept = default;
  Resolver& operator=(Resolver&&) noexcept = default;
  Resolver(const Resolver&) = delete;
  Resolver& operator=(const Resolver&) = delete;

  void resolve(std::string json_text) { answer({true, std::move(json_text)}); }
  void reject(const nlohmann::json& value) { answer({false, value.dump()}); }
  bool answered() const { return !sink_; }

 private:
  void answer(InvokeAnswer a) {
    if (!sink_) return;
    auto sink = std::move(sink_);
    sink_ = nullptr;
    sink(std::move(a));
  }
  Sink sink_;
};

struct CommandCall {
  std::shared_ptr<Webview> webview;
  std::string name;
  Payload payload;
  Resolver resolver;
};

}  // namespace qp::shell
