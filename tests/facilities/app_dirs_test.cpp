#include "shell/facilities/app_dirs.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "config/app_context.hpp"

namespace qp::shell::facilities {
namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(AppDirs, NamedByTheConfiguredIdentifier) {
  const auto context = config::generate_context(config::AssetTable({}));
  EXPECT_EQ(context.identifier, kAppIdentifier);
}

TEST(AppDirs, FollowTheXdgBaseDirectories) {
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv data("XDG_DATA_HOME", "/xdg/data");
    ScopedEnv cache("XDG_CACHE_HOME", "/xdg/cache");
    ScopedEnv config("XDG_CONFIG_HOME", "/xdg/config");
    EXPECT_EQ(app_data_dir(), "/xdg/data/fun.quibblepad.app");
    EXPECT_EQ(app_cache_dir(), "/xdg/cache/fun.quibblepad.app");
    EXPECT_EQ(config_home(), "/xdg/config");
  }
  {
    // Unset, empty or relative values fall back to the folders in the home.
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv cache("XDG_CACHE_HOME", "");
    ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(app_data_dir(), "/home/someone/.local/share/fun.quibblepad.app");
    EXPECT_EQ(app_cache_dir(), "/home/someone/.cache/fun.quibblepad.app");
    EXPECT_EQ(config_home(), "/home/someone/.config");
  }
}

}  // namespace
}  // namespace qp::shell::facilities
