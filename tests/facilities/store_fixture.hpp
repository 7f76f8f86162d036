// The "store" facility over a fresh data folder, called as the pages call it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "shell/double/fake_app.hpp"
#include "shell/double/recording_resolver.hpp"
#include "shell/facilities/facilities.hpp"
#include "temp_dir.hpp"

namespace qp::shell::facilities::test {

struct StoreFixture : ::testing::Test {
  void SetUp() override {
    store = make_store(StoreFacilityOptions{data_folder()});
    store->attach(app);
  }
  // The stores' timers belong to the runtime: they go before it.
  void TearDown() override {
    store.reset();
    app->shutdown_runtime();
  }

  // Calls "plugin:store|<command>" from the window `label` and waits for the answer.
  fake::RecordingResolver call(const std::string& label, const std::string& command,
                               nlohmann::json args) {
    fake::RecordingResolver answer;
    store->handle(command,
                  fake::make_call(app, label, "plugin:store|" + command, std::move(args), answer));
    EXPECT_TRUE(answer.wait_for_answer()) << command;
    return answer;
  }
  std::uint64_t load(const std::string& label, const std::string& path,
                     nlohmann::json options = nullptr) {
    nlohmann::json args = {{"path", path}};
    if (!options.is_null()) args["options"] = options;
    auto answer = call(label, "load", args);
    EXPECT_TRUE(answer.ok()) << answer.text();
    return answer.json().is_number_unsigned() ? answer.json().get<std::uint64_t>() : 0;
  }
  // The data folder; tests that need room beside it override this.
  virtual std::filesystem::path data_folder() const { return dir.path(); }
  std::filesystem::path file() const { return data_folder() / "quibblepad.json"; }

  qp::test::TempDir dir;
  std::shared_ptr<fake::FakeApp> app = fake::FakeApp::create();
  std::unique_ptr<Facility> store;
};

}  // namespace qp::shell::facilities::test
