// Command calls for tests and qp-invoke: a resolver whose answer is recorded,
// and a helper that makes a CommandCall as the shell would hand it over.
//
//   qp::shell::fake::RecordingResolver answer;
//   auto call = qp::shell::fake::make_call(app, "settings", "open_settings",
//                                          nlohmann::json::object(), answer);
//   handle_invoke(ports, call);
//   ASSERT_TRUE(answer.answered());
//   EXPECT_TRUE(answer.ok());  EXPECT_EQ(answer.text(), "null");
//
// The recorder may be answered from another thread; wait_for_answer() blocks
// until then, or until the timeout passes: by default a minute, which a busy
// machine does not reach and only a hang does. It must outlive the call it
// serves.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/app.hpp"
#include "shell/command_call.hpp"

namespace qp::shell::fake {

class RecordingResolver {
 public:
  RecordingResolver();

  // A fresh resolver whose answer this recorder keeps (the last one given, if
  // several resolvers are made).
  Resolver resolver();

  bool answered() const;
  // How many answers arrived in total over every resolver made.
  int answer_count() const;
  std::optional<InvokeAnswer> answer() const;
  // Convenience reads; false / "" while unanswered.
  bool ok() const;
  std::string text() const;
  // The answer parsed as JSON (a discarded value when unanswered or not JSON).
  nlohmann::json json() const;

  bool wait_for_answer(std::chrono::milliseconds timeout = std::chrono::minutes(1)) const;

 private:
  struct Shared {
    mutable std::mutex mutex;
    std::condition_variable answered;
    std::optional<InvokeAnswer> answer;
    int count = 0;
  };
  std::shared_ptr<Shared> shared_;
};

// A call from the webview (and window) labelled `label` of `app`.
CommandCall make_call(std::shared_ptr<App> app, const std::string& label, std::string name,
                      Payload payload, RecordingResolver& recorder);

}  // namespace qp::shell::fake
