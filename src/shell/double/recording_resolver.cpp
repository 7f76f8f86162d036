/*
 * Records the answer to a command call so that a test can read it or wait for it, possibly from
 * another thread. The resolvers and the recorder share one block of state, guarded by its mutex.
 */
#include "shell/double/recording_resolver.hpp"

namespace qp::shell::fake {

RecordingResolver::RecordingResolver() : shared_(std::make_shared<Shared>()) {}

Resolver RecordingResolver::resolver() {
  // Captures the shared state rather than this, so the state lives as long as any resolver does.
  return Resolver([shared = shared_](InvokeAnswer answer) {
    {
      std::lock_guard lock(shared->mutex);
      shared->answer = std::move(answer);
      ++shared->count;
    }
    // Notified after the lock is released, so a woken waiter does not block on it at once.
    shared->answered.notify_all();
  });
}

bool RecordingResolver::answered() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->answer.has_value();
}

int RecordingResolver::answer_count() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->count;
}

std::optional<InvokeAnswer> RecordingResolver::answer() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->answer;
}

bool RecordingResolver::ok() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->answer && shared_->answer->ok;
}

std::string RecordingResolver::text() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->answer ? shared_->answer->json_text : std::string();
}

nlohmann::json RecordingResolver::json() const {
  // Takes no lock here because text() does. With exceptions off, the empty text of an unanswered
  // call parses to a discarded value.
  return nlohmann::json::parse(text(), nullptr, /*allow_exceptions=*/false);
}

bool RecordingResolver::wait_for_answer(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(shared_->mutex);
  // The predicate returns at once for an answer that came earlier, and ignores spurious wake-ups.
  return shared_->answered.wait_for(lock, timeout, [&] { return shared_->answer.has_value(); });
}

CommandCall make_call(std::shared_ptr<App> app, const std::string& label, std::string name,
                      Payload payload, RecordingResolver& recorder) {
  auto webview = std::make_shared<Webview>(Webview{label, label, std::move(app)});
  return CommandCall{std::move(webview), std::move(name), std::move(payload), recorder.resolver()};
}

}  // namespace qp::shell::fake
