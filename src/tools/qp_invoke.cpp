// qp-invoke NAME [JSON]: sends one command through the program's dispatcher,
// with this machine's stand-ins and the in-memory shell (the three windows,
// hidden), and prints its answer on one line:
//   resolve <json>   the command succeeded with this result
//   reject <json>    the command was rejected with this value
//   refused: ...     the name is not one of the program's commands
// The exit status tells a script which it was: 0 resolve, 1 reject, 2 no
// command named, arguments that are not JSON or too many, 3 refused, 4 no
// answer came. qp-invoke --help lists the commands and their arguments;
// qp-invoke --version prints the program's version.
#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "config/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "shell/double/fake_app.hpp"
#include "shell/double/recording_resolver.hpp"

namespace {

constexpr auto kAnswerTimeout = std::chrono::minutes(3);

constexpr int kResolvedStatus = 0;
constexpr int kRejectedStatus = 1;
constexpr int kUsageStatus = 2;
constexpr int kRefusedStatus = 3;
constexpr int kNoAnswerStatus = 4;

int usage() {
  std::cerr << "usage: qp-invoke NAME [JSON]; qp-invoke --help lists the commands\n";
  return kUsageStatus;
}

int version() {
  std::cout << "qp-invoke " << qp::config::kVersionText << "\n";
  return 0;
}

int help() {
  std::cout << "usage: qp-invoke NAME [JSON], or qp-invoke --version\n"
               "Sends one command through the program's dispatcher and prints\n"
               "\"resolve <json>\" or \"reject <json>\".\n"
               "Exit status: 0 resolve, 1 reject, 2 no command named, arguments\n"
               "that are not JSON, or more than one JSON argument,\n"
               "3 refused (not one of the commands), 4 no answer.\n"
               "The commands and their arguments:\n";
  for (const auto& command : qp::command_summaries()) {
    std::cout << "  " << command.name;
    if (!command.arguments.empty()) std::cout << " '" << command.arguments << "'";
    std::cout << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return usage();
  const std::string name = argv[1];
  if (name == "--help" || name == "-h") return argc == 2 ? help() : usage();
  if (name == "--version") return argc == 2 ? version() : usage();
  nlohmann::json payload = nlohmann::json::object();
  if (argc == 3) {
    payload = nlohmann::json::parse(argv[2], nullptr, /*allow_exceptions=*/false);
    if (payload.is_discarded()) {
      std::cerr << "qp-invoke: the arguments are not JSON: " << argv[2] << "\n";
      return kUsageStatus;
    }
  }

  auto app = qp::shell::fake::FakeApp::create();
  for (const char* label : {"panel", "welcome", "settings"}) app->add_window(label);

  qp::shell::fake::RecordingResolver answer;
  auto call = qp::shell::fake::make_call(app, "panel", name, std::move(payload), answer);
  const qp::AppState state;
  const bool taken = qp::handle_invoke(qp::platform::system_ports(), state, call);
  int status = kResolvedStatus;
  if (!taken) {
    std::cout << "refused: unknown command " << name << "; see qp-invoke --help\n";
    status = kRefusedStatus;
  } else if (!answer.wait_for_answer(kAnswerTimeout)) {
    std::cerr << "qp-invoke: no answer within " << kAnswerTimeout.count() << " minutes\n";
    status = kNoAnswerStatus;
  } else {
    std::cout << (answer.ok() ? "resolve " : "reject ") << answer.text() << "\n";
    status = answer.ok() ? kResolvedStatus : kRejectedStatus;
  }
  std::cout.flush();
  app->shutdown_runtime();
  return status;
}
