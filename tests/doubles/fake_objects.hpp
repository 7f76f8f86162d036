// Foundation objects for the framework doubles. Every object a double hands
// out counts itself in a shared counter while it lives, so a test can check
// that the code under test released everything it was given.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform_objects.hpp"

namespace qp::doubles {

class LiveObjects {
 public:
  void add() { live_.fetch_add(1); }
  void remove() { live_.fetch_sub(1); }
  int live() const { return live_.load(); }

 private:
  std::atomic<int> live_{0};
};
using LiveCounter = std::shared_ptr<LiveObjects>;

// Counts itself in `counter` from construction to destruction.
class Counted {
 public:
  explicit Counted(LiveCounter counter) : counter_(std::move(counter)) { counter_->add(); }
  ~Counted() { counter_->remove(); }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  const LiveCounter& counter() const { return counter_; }

 private:
  LiveCounter counter_;
};

class FakeString final : public platform::StringObject, Counted {
 public:
  FakeString(LiveCounter counter, std::string text)
      : Counted(std::move(counter)), text_(std::move(text)) {}
  std::string_view utf8() const override { return text_; }

 private:
  std::string text_;
};

inline platform::Retained<platform::StringObject> make_string(
    const LiveCounter& counter, const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return std::make_unique<FakeString>(counter, *text);
}

// What an NSError of a double holds.
struct ErrorSpec {
  std::optional<std::string> description;
  std::int64_t code = 0;
};

class FakeError final : public platform::ErrorObject, Counted {
 public:
  FakeError(LiveCounter counter, ErrorSpec spec)
      : Counted(std::move(counter)), spec_(std::move(spec)) {}
  platform::Retained<platform::StringObject> localized_description() const override {
    return make_string(counter(), spec_.description);
  }
  std::int64_t code() const override { return spec_.code; }

 private:
  ErrorSpec spec_;
};

inline platform::Retained<platform::ErrorObject> make_error(const LiveCounter& counter,
                                                            const std::optional<ErrorSpec>& spec) {
  if (!spec) return nullptr;
  return std::make_unique<FakeError>(counter, *spec);
}

class FakeUrl final : public platform::UrlObject, Counted {
 public:
  FakeUrl(LiveCounter counter, std::optional<std::string> path)
      : Counted(std::move(counter)), path_(std::move(path)) {}
  platform::Retained<platform::StringObject> path() const override {
    return make_string(counter(), path_);
  }
  const std::optional<std::string>& text() const { return path_; }

 private:
  std::optional<std::string> path_;
};

}  // namespace qp::doubles
