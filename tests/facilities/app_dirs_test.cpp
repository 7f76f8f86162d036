/*
 * Checks that the identifier in the generated configuration equals the constant of the folder
 * code, and that the data, cache and config folders follow the XDG variables, with HOME as the
 * fallback.
 */
#include "shell/facilities/app_dirs.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "config/app_context.hpp"
#include "support/scoped_env.hpp"

namespace qp::shell::facilities {
namespace {

using qp::testing::ScopedEnv;

TEST(AppDirs, NamedByTheConfiguredIdentifier) {
  const auto context = config::generate_context(config::AssetTable({}));
  EXPECT_EQ(context.identifier, kAppIdentifier);
}

TEST(AppDirs, FollowTheXdgBaseDirectories) {
  // Stays in force for both blocks, so the first also shows that absolute XDG values win over
  // HOME.
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv data("XDG_DATA_HOME", "/xdg/data");
    ScopedEnv cache("XDG_CACHE_HOME", "/xdg/cache");
    ScopedEnv config("XDG_CONFIG_HOME", "/xdg/config");
    EXPECT_EQ(app_data_dir(), "/xdg/data/fun.quibblepad.app");
    EXPECT_EQ(app_cache_dir(), "/xdg/cache/fun.quibblepad.app");
    // config_home() is the bare base folder, without the application's identifier.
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
