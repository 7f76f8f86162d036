// qp-invoke NAME [JSON]: sends one command through the program's dispatcher,
// with this machine's stand-ins and the in-memory shell (the three windows,
// hidden), and prints its answer on one line:
//   resolve <json>   the command succeeded with this result
//   reject <json>    the command was rejected with this value
//   refused: ...     the name is not one of the program's commands
// The exit status is 0 for an answer (resolve or reject), 3 for a refused
// name, 2 for a usage error, 1 when no answer came. qp-invoke --help lists
// the commands and their arguments.
#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "lib/dispatcher.hpp"
#include "shell/double/fake_app.hpp"
#include "shell/double/recording_resolver.hpp"

namespace {

constexpr auto kAnswerTimeout = std::chrono::minutes(3);

constexpr int kRefusedStatus = 3;

int usage() {
  std::cerr << "usage: qp-invoke NAME [JSON]; qp-invoke --help lists the commands\n";
  return 2;
}

int help() {
  std::cout << "usage: qp-invoke NAME [JSON]\n"
               "Sends one command through the program's dispatcher and prints\n"
               "\"resolve <json>\" or \"reject <json>\". The commands and their arguments:\n";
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
  nlohmann::json payload = nlohmann::json::object();
  if (argc == 3) {
    payload = nlohmann::json::parse(argv[2], nullptr, /*allow_exceptions=*/false);
    if (payload.is_discarded()) {
      std::cerr << "qp-invoke: the arguments are not JSON: " << argv[2] << "\n";
      return 2;
    }
  }

  auto app = qp::shell::fake::FakeApp::create();
  for (const char* label : {"panel", "welcome", "settings"}) app->add_window(label);

  qp::shell::fake::RecordingResolver answer;
  auto call = qp::shell::fake::make_call(app, "panel", name, std::move(payload), answer);
  const qp::AppState state;
  const bool taken = qp::handle_invoke(qp::platform::system_ports(), state, call);
  int status = 0;
  if (!taken) {
    std::cout << "refused: unknown command " << name << "; see qp-invoke --help\n";
    status = kRefusedStatus;
  } else if (!answer.wait_for_answer(kAnswerTimeout)) {
    std::cerr << "qp-invoke: no answer within " << kAnswerTimeout.count() << " minutes\n";
    status = 1;
  } else {
    std::cout << (answer.ok() ? "resolve " : "reject ") << answer.text() << "\n";
  }
  std::cout.flush();
  app->shutdown_runtime();
  return status;
}
