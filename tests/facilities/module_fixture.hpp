// A fake application and a call of one facility's command from one of its pages.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/double/fake_app.hpp"
#include "shell/double/recording_resolver.hpp"
#include "shell/facility.hpp"

namespace qp::shell::facilities {

struct ModuleFixture : ::testing::Test {
  // The facility's answer to `command` called from the page `label`; the
  // call must have been answered.
  fake::RecordingResolver call(Facility& facility, const std::string& label,
                               const std::string& command,
                               nlohmann::json args = nlohmann::json::object()) {
    fake::RecordingResolver answer;
    facility.handle(
        command,
        fake::make_call(app, label, "plugin:" + std::string(facility.module()) + "|" + command,
                        std::move(args), answer));
    EXPECT_TRUE(answer.answered()) << command;
    return answer;
  }
  std::shared_ptr<fake::FakeApp> app = fake::FakeApp::create();
};

}  // namespace qp::shell::facilities
